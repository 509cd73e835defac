/*
 * Shows a saved receipt in a window-modal dialog from which it can be printed, retried or sent to
 * another printer. showReceiptPreviewDialog() opens the dialog and waits for it to close. The two
 * button handlers are coroutines that share m_busy, m_attempts and m_lastMessage; they change
 * these and call refresh(), which brings the buttons, spinner and message box into line. The
 * dialog can close or be destroyed while a handler waits, so after each wait the handler checks a
 * QPointer and m_closed before it touches a member.
 */
#include "features/common/receipt_preview_dialog.h"

#include "common/money_formatters.h"
#include "core_domain/number_text.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/text_utils.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/dialog_enter_keys.h"
#include "features/common/guarded_action.h"
#include "features/common/sale_tax_display_helpers.h"
#include "features/common/sales_display_helpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <memory>

namespace velmorant {

namespace {

const QString kSubtitle = QStringLiteral(
    "Review the saved receipt, check payment details, choose a printer, and print or retry "
    "without creating a duplicate transaction.");
const QString kUnavailableAdvice = QStringLiteral(
    "printer unavailable. Check printer power/cable/paper/Windows queue, choose another printer "
    "if needed, then retry from this preview or history.");

// Each threshold goes to a BreakpointBox, whose builder is told by a bool whether to return the
// wide or the narrow arrangement.
constexpr int kLineItemThreshold = 360;
constexpr int kAmountThreshold = 280;
constexpr int kTotalThreshold = 300;
constexpr int kActionsThreshold = 420;
constexpr int kSendingMessageMs = 2000;
constexpr int kSpinnerSize = 18;
// Smaller amounts get no row: a discount of 0.004 is left out, one of 0.01 is shown.
constexpr double kReceiptSmallestShownAmount = 0.01;

ElidedLabel* text(const QString& value, TypeRole role, QWidget* parent, int maxLines = 0,
                  std::optional<QRgb> color = std::nullopt) {
  TypeStyle style = AppTypography::style(role);
  if (color) style = style.withColor(*color);
  auto* label = new ElidedLabel(value, style, parent);
  label->setMaxLines(maxLines);
  return label;
}

// The method names come from a default-constructed SystemSettings. Each payment adds its own name,
// so two payments by one method list it twice.
QString paymentsText(const Sale& sale) {
  const SystemSettings labels;
  QStringList names;
  for (const Payment& payment : sale.payments) names << labels.labelForPaymentMethod(payment.method);
  return QStringLiteral("Payments: ") + names.join(QStringLiteral(", "));
}

// A line of the sale: the name on the left and the two amounts on the
// right, or the name above the amounts when narrow.
QWidget* lineItemRow(int position, const SaleLine& line, QWidget* parent) {
  // The name and the amounts have no parent yet; they are placed in whichever layout the builder
  // below returns.
  auto* name = text(line.productName, TypeRole::bodyMedium, nullptr, 2);
  auto* wrap = new QWidget;
  wrap->setObjectName(ReceiptPreviewDialogKeys::lineItemAmountWrap(position));
  auto* quantity =
      text(QString::number(line.quantity) + QStringLiteral(" x ") + figureText(line.unitPrice),
           TypeRole::bodySmall, wrap, 1, AppColors::mutedText);
  // The line's amount is worked out here from quantity and unit price: 3 at 2.5 shows "3 x 2.50"
  // and "7.50".
  auto* amount = text(figureText(static_cast<double>(line.quantity) * line.unitPrice),
                      TypeRole::titleSmall, wrap, 1);
  auto* amounts = new QHBoxLayout(wrap);
  amounts->setContentsMargins(0, 0, 0, 0);
  amounts->setSpacing(12);
  amounts->addWidget(quantity, 0, Qt::AlignVCenter);
  amounts->addWidget(amount, 0, Qt::AlignVCenter);
  return new BreakpointBox(
      kLineItemThreshold, ReceiptPreviewDialogKeys::lineItemSplitRow(position),
      ReceiptPreviewDialogKeys::lineItemCompactStack(position),
      [name, wrap](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          // Ignored keeps a long product name from forcing the row wider; with stretch 1 it takes
          // the width the amounts leave and elides within it.
          name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
          row->addWidget(name, 1, Qt::AlignVCenter);
          row->addWidget(wrap, 0, Qt::AlignRight | Qt::AlignVCenter);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        // Both forms arrange the same label, so the policy set by the wide form has to be put back
        // here.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stack->addWidget(name);
        stack->addWidget(wrap, 0, Qt::AlignLeft);
        return stack;
      },
      parent);
}

// A label and its amount on one line, or the amount under the label.
QWidget* splitRow(int threshold, const QString& wideKey, const QString& narrowKey,
                  const QString& label, const QString& amount, TypeRole role, QWidget* parent) {
  auto* left = text(label, role, nullptr, 2);
  auto* right = text(amount, role, nullptr, 1);
  return new BreakpointBox(
      threshold, wideKey, narrowKey,
      [left, right](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
          // Set in both forms, as the same label serves them: right-aligned beside its caption,
          // left-aligned under it.
          right->setAlignment(Qt::AlignRight);
          row->addWidget(left, 1);
          row->addWidget(right, 0, Qt::AlignRight);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        left->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        right->setAlignment(Qt::AlignLeft);
        stack->addWidget(left);
        stack->addWidget(right);
        return stack;
      },
      parent);
}

// keyPart only goes into the object names of the two forms, so it has to differ between the amount
// rows of one receipt.
QWidget* amountRow(const QString& keyPart, const QString& label, double amount, QWidget* parent) {
  return splitRow(kAmountThreshold, ReceiptPreviewDialogKeys::amountSplitRow(keyPart),
                  ReceiptPreviewDialogKeys::amountCompactStack(keyPart), label, formatMoney(amount),
                  TypeRole::bodyMedium, parent);
}

// A framed box for the last printer message, in the warning colours.
class PrinterMessageBox : public QWidget {
 public:
  explicit PrinterMessageBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("receipt-preview-printer-message"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const StatusPalette& palette = StatusPalette::of(StatusTone::warning);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = argb(palette.border);
    border.setAlphaF(kBannerBorderOpacity);
    painter.setPen(QPen(border, 1));
    painter.setBrush(argb(palette.background));
    // The half-pixel inset puts the centre of the 1-wide pen inside the widget: at a width of 100
    // the outline runs from 0.5 to 99.5 and is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

// Resumes the awaiting coroutine on a later turn of the event loop once the
// dialog has finished or has been destroyed, whichever comes first.
class DialogClosed {
 public:
  explicit DialogClosed(QDialog* dialog) : m_dialog(dialog) {}

  // A dialog that is gone or hidden would send no further finished signal, so the coroutine goes
  // straight on instead of waiting for one.
  bool await_ready() const noexcept { return m_dialog.isNull() || !m_dialog->isVisible(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    // finished and destroyed can both arrive, as a finished dialog is deleted afterwards. Resuming
    // a coroutine twice is undefined behaviour, so the two connections share this flag and the
    // first signal wins.
    auto woken = std::make_shared<bool>(false);
    const auto wake = [waiting, woken] {
      if (*woken) return;
      *woken = true;
      // Queued on the application object rather than the dialog: the coroutine resumes after the
      // signal's emission has unwound, and still resumes when the dialog no longer exists.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    };
    QObject::connect(m_dialog.data(), &QDialog::finished, m_dialog.data(), wake);
    // Covers a dialog deleted together with its parent, which never emits finished.
    QObject::connect(m_dialog.data(), &QObject::destroyed, wake);
  }
  void await_resume() const noexcept {}

 private:
  QPointer<QDialog> m_dialog;
};

QPixmap spinnerPixmap(int step) {
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  // The size is in device pixels: at a ratio of 1.5 the pixmap is 27 pixels wide and still drawn
  // as 18.
  QPixmap pixmap(QSize(kSpinnerSize, kSpinnerSize) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(argb(AppColors::brandGreen), 2.2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // The inset of 2.5 leaves room for half of the 2.2-wide pen and its round caps.
  const QRectF box(2.5, 2.5, kSpinnerSize - 5, kSpinnerSize - 5);
  // drawArc() counts in sixteenths of a degree, anticlockwise when positive. The minus sign thus
  // turns the three-quarter ring 30 degrees clockwise a step, and twelve steps make a full turn.
  painter.drawArc(box, -step * 30 * 16, 270 * 16);
  return pixmap;
}

}  // namespace

// ---- Keys and texts

QString receiptPreviewKeyPart(const QString& value) {
  // Static, so the pattern is compiled once. "VAT 12%" becomes "vat_12_" and, with its ends
  // trimmed, "vat_12".
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  QString part = value.toLower();
  part.replace(others, QStringLiteral("_"));
  while (part.startsWith(QLatin1Char('_'))) part.remove(0, 1);
  while (part.endsWith(QLatin1Char('_'))) part.chop(1);
  // A value without a Latin letter or digit, such as "%%", would leave nothing, so it gets a fixed
  // name.
  return part.isEmpty() ? QStringLiteral("item") : part;
}

QString ReceiptPreviewDialogKeys::lineItemSplitRow(int position) {
  return QStringLiteral("receipt-preview-line-item-") + QString::number(position) +
         QStringLiteral("-split-row");
}

QString ReceiptPreviewDialogKeys::lineItemCompactStack(int position) {
  return QStringLiteral("receipt-preview-line-item-") + QString::number(position) +
         QStringLiteral("-compact-stack");
}

QString ReceiptPreviewDialogKeys::lineItemAmountWrap(int position) {
  return QStringLiteral("receipt-preview-line-item-") + QString::number(position) +
         QStringLiteral("-amount-wrap");
}

QString ReceiptPreviewDialogKeys::amountSplitRow(const QString& keyPart) {
  return QStringLiteral("receipt-preview-amount-") + keyPart + QStringLiteral("-split-row");
}

QString ReceiptPreviewDialogKeys::amountCompactStack(const QString& keyPart) {
  return QStringLiteral("receipt-preview-amount-") + keyPart + QStringLiteral("-compact-stack");
}

QString receiptPrintRetryMessage(int attempt, const QString& message) {
  // An attempt below the limit advises a retry; the one that reaches it sends the user to a
  // manager.
  const QString advice =
      attempt < ReceiptPreviewDialog::kRetryLimit
          ? QStringLiteral("The preview stays open. Check printer power, cable, paper, Windows "
                           "queue and selected printer, then retry.")
          : QStringLiteral("Retry limit reached. Keep the saved receipt and ask a manager to "
                           "check the printer.");
  return QStringLiteral("Print retry ") + QString::number(attempt) + QLatin1Char('/') +
         QString::number(ReceiptPreviewDialog::kRetryLimit) + QStringLiteral(": ") + message +
         QLatin1Char(' ') + advice;
}

// ---- The bridge and the entry

ReceiptPrintFunction windowsReceiptPrinting(ProcessRunner& runner, QString receiptsFolder) {
  // Not a coroutine itself: the print's own frame holds its arguments, so
  // the print goes on safely if this function object goes first.
  return [&runner, receiptsFolder](std::optional<QString> printerName, QString receiptText,
                                   QString receiptId) {
    // The runner is captured by reference and must outlive the returned function; the folder is
    // captured by value.
    return WindowsReceiptPrintDialog::printDirect(runner, receiptsFolder, std::move(printerName),
                                                  std::move(receiptText), std::move(receiptId));
  };
}

QCoro::Task<> showReceiptPreviewDialog(QWidget* context, ReceiptPreviewRequest request,
                                       ReceiptPrintFunction print) {
  // The parent may delete the dialog while this coroutine waits, so it is held by a QPointer.
  QPointer<ReceiptPreviewDialog> dialog =
      new ReceiptPreviewDialog(std::move(request), std::move(print), context);
  // open() returns at once, and it must come before the wait: DialogClosed does not wait for a
  // dialog that is not visible.
  dialog->open();
  co_await DialogClosed(dialog.data());
  // After the wait the dialog may be destroyed already; one that merely finished is still there
  // and is deleted here.
  if (dialog) dialog->deleteLater();
}

// ---- The dialog

ReceiptPreviewDialog::ReceiptPreviewDialog(ReceiptPreviewRequest request,
                                           ReceiptPrintFunction print, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_printReceipt(std::move(print)) {
  // The style sheet set further down selects the dialog by this name, so the two must stay the
  // same.
  setObjectName(QStringLiteral("receipt-preview-dialog"));
  setWindowTitle(QStringLiteral("Receipt preview"));
  setModal(true);
  // Follows setModal(), which alone would block the whole application; this narrows it to the
  // parent's window.
  setWindowModality(Qt::WindowModal);
  // Taken from the member, as the request parameter has been moved from by now.
  const Sale& sale = m_request.sale;

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 4, 0);
  column->setSpacing(8);
  auto* heading = text(receiptLabelFor(sale), TypeRole::titleMedium, body);
  heading->setObjectName(QStringLiteral("receipt-preview-heading"));
  column->addWidget(heading);
  column->addWidget(text(saleLocalTimeText(sale), TypeRole::bodySmall, body, 1,
                         AppColors::mutedText));
  column->addSpacing(4);
  // The position goes into the object names of the row, which keeps the rows of one receipt apart.
  for (int position = 0; position < static_cast<int>(sale.lines.size()); ++position) {
    column->addWidget(lineItemRow(position, sale.lines[static_cast<std::size_t>(position)], body));
  }
  column->addSpacing(2);
  column->addWidget(new Divider(body));
  column->addSpacing(2);

  column->addWidget(amountRow(QStringLiteral("subtotal"), QStringLiteral("Subtotal"),
                              sale.effectiveSubtotalAmount(), body));
  // The sign of the saved discount does not matter: 2 and -2 both show as minus 2.
  if (std::abs(sale.discountAmount) >= kReceiptSmallestShownAmount) {
    column->addWidget(amountRow(QStringLiteral("discount"), QStringLiteral("Discount"),
                                -std::abs(sale.discountAmount), body));
  }
  for (const SaleTaxLine& tax : saleTaxLinesForDisplay(sale)) {
    // Judged by size, so a negative tax is shown. The negated comparison also skips an amount that
    // is not a number.
    if (!(std::abs(tax.amount) >= kReceiptSmallestShownAmount)) continue;
    column->addWidget(amountRow(QStringLiteral("tax_") + receiptPreviewKeyPart(tax.code),
                                saleTaxLineLabel(tax), tax.amount, body));
  }
  column->addWidget(splitRow(kTotalThreshold, ReceiptPreviewDialogKeys::totalSplitRow,
                             ReceiptPreviewDialogKeys::totalCompactStack, QStringLiteral("Total"),
                             formatMoney(sale.totalAmount), TypeRole::titleMedium, body));
  column->addSpacing(4);
  if (!sale.payments.empty()) {
    auto* payments = text(paymentsText(sale), TypeRole::bodyMedium, body);
    payments->setObjectName(QStringLiteral("receipt-preview-payments"));
    column->addWidget(payments);
  }
  // The preview says only that there are notes; their text is not shown.
  if (!isBlank(sale.notes)) {
    auto* notes = text(QStringLiteral("Notes recorded"), TypeRole::bodySmall, body, 1,
                       AppColors::mutedText);
    notes->setObjectName(QStringLiteral("receipt-preview-notes"));
    column->addWidget(notes);
  }
  // Left empty here, like the message text below; refresh() fills both at the end of the
  // constructor.
  m_printerLine = text({}, TypeRole::bodyMedium, body);
  m_printerLine->setObjectName(QStringLiteral("receipt-preview-printer"));
  column->addWidget(m_printerLine);

  m_messageBox = new PrinterMessageBox(body);
  auto* messageLayout = new QVBoxLayout(m_messageBox);
  messageLayout->setContentsMargins(12, 10, 12, 10);
  m_messageText = text({}, TypeRole::bodySmall, m_messageBox, 0, AppColors::ink);
  m_messageText->setObjectName(QStringLiteral("receipt-preview-printer-message-text"));
  messageLayout->addWidget(m_messageText);
  column->addWidget(m_messageBox);
  column->addStretch(1);

  CompactDialogLimits limits;
  limits.maxWidth = 520;
  limits.minHeight = 200;
  limits.maxHeight = 520;
  limits.verticalReserve = 270;
  m_content = new AppCompactDialogContent(body, limits);
  m_content->setObjectName(ReceiptPreviewDialogKeys::compactDialog);
  // Without a parent no reference size is set.
  if (parent != nullptr) m_content->setReferenceSize(parent->window()->size());

  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(16);
  innerColumn->addWidget(m_content, 1);

  m_selectPrinter = makeButton(ButtonVariant::outlined, QStringLiteral("Select printer"),
                               QStringLiteral("print"), inner);
  m_selectPrinter->setObjectName(ReceiptPreviewDialogKeys::selectPrinterAction);
  m_print = makeButton(ButtonVariant::filled, QStringLiteral("Print"), QStringLiteral("print"),
                       inner);
  m_print->setObjectName(ReceiptPreviewDialogKeys::printAction);
  m_close = makeButton(ButtonVariant::outlined, QStringLiteral("Close"), {}, inner);
  m_close->setObjectName(ReceiptPreviewDialogKeys::closeAction);
  // Auto-default buttons would take over the default role as they gain the focus; with it off,
  // Print stays the dialog's default button.
  for (QPushButton* button : {m_selectPrinter, m_print, m_close}) button->setAutoDefault(false);
  m_print->setDefault(true);
  DialogEnterKeys::of(this);
  auto* actions = new BreakpointBox(
      kActionsThreshold, QStringLiteral("receipt-preview-actions-row"),
      QStringLiteral("receipt-preview-actions-stack"),
      [select = m_selectPrinter, print = m_print, close = m_close](bool wide) -> QLayout* {
        // Wide, the three buttons share one line. Narrow, Select printer stands above Print and
        // Close. The leading stretches keep both lines to the right.
        auto* rows = new QVBoxLayout;
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        auto* first = new QHBoxLayout;
        first->setSpacing(10);
        first->addStretch(1);
        first->addWidget(select);
        rows->addLayout(first);
        // In the wide form both names mean the same layout, so Print and Close join Select
        // printer's line.
        QHBoxLayout* second = first;
        if (!wide) {
          second = new QHBoxLayout;
          second->setSpacing(10);
          second->addStretch(1);
          rows->addLayout(second);
        }
        second->addWidget(print);
        second->addWidget(close);
        return rows;
      },
      inner);
  innerColumn->addWidget(actions);

  auto* frame = new AppDialogFrame(QStringLiteral("Receipt preview"), kSubtitle,
                                   QStringLiteral("receipt"), inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  // The card floats on the page colour, its shadow visible around it.
  setStyleSheet(QStringLiteral("QDialog#receipt-preview-dialog { background: #%1; }")
                    .arg(AppColors::pageBackground & 0xFFFFFFu, 6, 16, QLatin1Char('0')));

  // With 30 degrees a step the ring takes 12 x 90 = 1080 ms for a full turn.
  m_spinner.setInterval(90);
  connect(&m_spinner, &QTimer::timeout, this, [this] {
    ++m_spinnerStep;
    updateSpinner();
  });
  // The handler is a coroutine, so the click returns while the print goes on; the text names the
  // action for startGuardedAction().
  connect(m_print, &QPushButton::clicked, this, [this] {
    startGuardedAction(this, [this] { return handlePrintReceipt(); },
                       QStringLiteral("Receipt preview print"));
  });
  connect(m_selectPrinter, &QPushButton::clicked, this, [this] {
    startGuardedAction(this, [this] { return handleSelectPrinter(); },
                       QStringLiteral("Receipt preview printer choice"));
  });
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
  // Must come after the buttons, the printer line and the message box exist, as refresh() uses
  // them without a null test.
  refresh();
  m_print->setFocus();
}

// A printer chosen in this dialog wins over the request's. The result is empty when neither names
// one.
std::optional<QString> ReceiptPreviewDialog::effectivePrinterName() const {
  return m_chosenPrinter ? m_chosenPrinter : m_request.printerName;
}

// A chosen printer has no label of its own, so its name is shown.
QString ReceiptPreviewDialog::effectivePrinterLabel() const {
  return m_chosenPrinter ? *m_chosenPrinter : m_request.printerLabel;
}

// accept() and reject() both end here. m_closed is set before QDialog::done() emits finished, so a
// waiting handler that resumes later sees it and leaves the dialog alone.
void ReceiptPreviewDialog::done(int result) {
  m_closed = true;
  m_spinner.stop();
  QDialog::done(result);
}

void ReceiptPreviewDialog::keyPressEvent(QKeyEvent* event) {
  // Escape is the Close button, which waits while a print or a printer
  // choice runs.
  if (event->key() == Qt::Key_Escape && m_busy) {
    // Accepted without QDialog's handling, which would reject the dialog on Escape.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Resizes the open dialog to what its layout needs at the present width. It is called from
// refresh() a turn after the message box has been shown or hidden.
void ReceiptPreviewDialog::fitHeight() {
  // The body and the frame settle their sizes through queued layout
  // requests; the dialog's height follows once they have.
  for (int round = 0; round < 3; ++round) {
    // Laying out one level can post a new request for another, hence several rounds. The null
    // receiver delivers the layout requests of the whole application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  QLayout* own = layout();
  // Labels that wrap need more height at a smaller width, so the layout is asked for its height at
  // the current width when it supports that.
  const int height = own->hasHeightForWidth() ? own->totalHeightForWidth(width())
                                              : own->totalSizeHint().height();
  // It grows and shrinks about its middle, so it stays over the window.
  const int middle = geometry().center().y();
  // The layout's minimum is the floor, so nothing is squeezed below it.
  resize(width(), std::max(height, own->totalMinimumSize().height()));
  // With the middle at 400 and a new height of 500 the top goes to 150; the left edge stays.
  move(x(), middle - this->height() / 2);
}

void ReceiptPreviewDialog::showMessage(const QString& message, int ms) {
  // When no message bar is found the message is dropped.
  if (MessageBar* bar = MessageBar::of(this)) bar->show(message, ms);
}

void ReceiptPreviewDialog::updateSpinner() {
  QIcon icon;
  const QPixmap pixmap = spinnerPixmap(m_spinnerStep);
  icon.addPixmap(pixmap, QIcon::Normal);
  // Print is disabled while the spinner runs. Without a pixmap for that mode Qt would derive a
  // greyed one.
  icon.addPixmap(pixmap, QIcon::Disabled);
  m_print->setIcon(icon);
}

// Brings the widgets into line with m_busy, m_attempts, m_lastMessage and the printer in use. The
// handlers set those first and then call this; it changes none of them itself.
void ReceiptPreviewDialog::refresh() {
  // Read before setEnabled(), because disabling the focused button takes the focus away from it.
  const bool focusWasOnAction = m_print->hasFocus() || m_selectPrinter->hasFocus() ||
                                m_close->hasFocus();
  for (QPushButton* button : {m_selectPrinter, m_print, m_close}) button->setEnabled(!m_busy);
  if (m_busy) {
    m_print->setText(QStringLiteral("Printing..."));
    // A refresh during a running action leaves the spinner where it is instead of starting the
    // ring again.
    if (!m_spinner.isActive()) {
      m_spinnerStep = 0;
      updateSpinner();
      m_spinner.start();
    }
  } else {
    m_spinner.stop();
    // A failed print leaves m_attempts above 0 and turns the label to "Retry print"; choosing a
    // printer sets it back to 0.
    m_print->setText(m_attempts == 0 ? QStringLiteral("Print") : QStringLiteral("Retry print"));
    // Gives the button its print icon again, which the spinner had replaced.
    setButtonVariant(m_print, ButtonVariant::filled, QStringLiteral("print"));
    // Back from a print or a choice, the keys land on the print button again.
    if (focusWasOnAction || focusWidget() == nullptr || !focusWidget()->isEnabled()) {
      m_print->setFocus();
    }
  }
  m_printerLine->setText(QStringLiteral("Printer: ") + effectivePrinterLabel());
  m_messageText->setText(m_lastMessage ? QStringLiteral("Printer message: ") + *m_lastMessage
                                       : QString());
  // isVisibleTo() asks whether the box would show with the dialog. isVisible() would be false
  // during the constructor's call, and the box, not yet hidden, would then stay as it is.
  if (m_messageBox->isVisibleTo(this) != m_lastMessage.has_value()) {
    m_messageBox->setVisible(m_lastMessage.has_value());
    // Once the body has been laid out again, the dialog fits it, and a new
    // message under the receipt is brought into view.
    QTimer::singleShot(0, this, [this] {
      // Tested when the timer fires, as the dialog may have closed or a new action cleared the
      // message since. The constructor's call hides the box, so its timer also fits the dialog
      // soon after it opens.
      if (isVisible()) fitHeight();
      if (m_lastMessage) m_content->scrollArea()->ensureWidgetVisible(m_messageBox, 0, 0);
    });
  }
}

// Runs one print attempt. Success and a receipt that was only saved close the dialog; the other
// results build a failure text, which is kept in m_lastMessage while the dialog stays open for a
// retry.
QCoro::Task<> ReceiptPreviewDialog::handlePrintReceipt() {
  // A second start does nothing while a print or a printer choice runs, so the two handlers never
  // overlap.
  if (m_busy || m_closed) co_return;
  const QPointer<ReceiptPreviewDialog> self(this);
  m_busy = true;
  // Counts up to kRetryLimit and stays there. Further tries remain possible and are reported with
  // the limit as their number.
  m_attempts = std::clamp(m_attempts + 1, 1, kRetryLimit);
  // Together with refresh() this hides the old message, so a new failure shows the box afresh and
  // scrolls it into view.
  m_lastMessage.reset();
  refresh();
  showMessage(QStringLiteral("Sending receipt to the selected printer..."), kSendingMessageMs);

  // Copies in this frame: the print may outlive the dialog.
  const ReceiptPrintFunction print = m_printReceipt;
  ReceiptPrintDialogResult result;
  try {
    // The printer is settled at this moment; the buttons stay disabled until the result is
    // handled.
    result = co_await print(effectivePrinterName(), m_request.receiptText, m_request.sale.id);
  } catch (...) {
    // self is tested before anything else is read, since this object may be destroyed. Clearing
    // m_busy makes the buttons usable again, and the exception then goes on to the caller.
    if (self && !self->m_closed) {
      self->m_busy = false;
      self->refresh();
    }
    throw;
  }
  // The result is dropped when the dialog has closed meanwhile. From here to the next wait the
  // members may be used directly.
  if (!self || self->m_closed) co_return;

  const std::optional<QString>& path = result.receiptPath;
  std::optional<QString> failure;
  switch (result.status) {
    case ReceiptPrintDialogStatus::printed:
      // No refresh() follows, as accept() closes the dialog at once.
      m_attempts = 0;
      m_busy = false;
      showMessage(QStringLiteral("Receipt sent to ") + effectivePrinterLabel() +
                      QLatin1Char('.'),
                  MessageBar::kDefaultDurationMs);
      accept();
      co_return;
    case ReceiptPrintDialogStatus::savedOnly: {
      m_attempts = 0;
      showMessage(path ? QStringLiteral("Receipt saved without printing: ") + *path
                       : QStringLiteral("Receipt saved without printing."),
                  MessageBar::kDefaultDurationMs);
      // Copied into this frame, so the callback survives even if the dialog and its request are
      // destroyed while it runs. m_busy stays set meanwhile, which keeps the buttons and Escape
      // blocked.
      const auto reprint = m_request.onReprint;
      if (reprint) {
        try {
          co_await reprint();
        } catch (...) {
          if (self && !self->m_closed) {
            self->m_busy = false;
            self->refresh();
          }
          throw;
        }
      }
      // The reprint was another wait, so the dialog has to be checked again before it is accepted.
      if (!self || self->m_closed) co_return;
      m_busy = false;
      accept();
      co_return;
    }
    // This case and the ones below set failure and leave the dialog open. Their texts name the
    // file when the result carries a path.
    case ReceiptPrintDialogStatus::cancelled:
      failure = path ? QStringLiteral("Print cancelled. Receipt is still saved: ") + *path
                     : QStringLiteral("Print cancelled. Receipt is still saved.");
      break;
    case ReceiptPrintDialogStatus::unsupportedPlatform:
      failure = QStringLiteral("Printing is available only on a Windows checkout computer.");
      break;
    case ReceiptPrintDialogStatus::printerUnavailable:
      // With a path the text reads "Receipt saved at", the path, a semicolon and the advice, which
      // starts in lower case to follow it.
      failure = path ? QStringLiteral("Receipt saved at ") + *path + QStringLiteral("; ") +
                           kUnavailableAdvice
                     : QStringLiteral("Receipt saved; ") + kUnavailableAdvice;
      break;
    case ReceiptPrintDialogStatus::failed:
      // Without a path nothing is said about a saved file; the printer's own message stands alone.
      failure = path ? result.message + QStringLiteral(" Receipt remains saved at ") + *path +
                           QLatin1Char('.')
                     : result.message;
      break;
  }
  if (failure) {
    // m_attempts already counts this try, so the first failure is reported as number 1. The same
    // text goes to the box, where it stays, and to the passing message bar.
    m_lastMessage = receiptPrintRetryMessage(m_attempts, *failure);
    showMessage(*m_lastMessage, MessageBar::kDefaultDurationMs);
  }
  // Cleared before refresh(), which reads it to enable the buttons and stop the spinner.
  m_busy = false;
  refresh();
}

// Lets the caller's callback choose a printer and keeps the choice for later prints from this
// dialog; the request itself is not changed.
QCoro::Task<> ReceiptPreviewDialog::handleSelectPrinter() {
  if (m_busy || m_closed) co_return;
  const QPointer<ReceiptPreviewDialog> self(this);
  m_busy = true;
  m_lastMessage.reset();
  // The count starts over as soon as a choice begins, so even a cancelled one turns "Retry print"
  // back into "Print".
  m_attempts = 0;
  refresh();

  // A copy for the same reason as in handlePrintReceipt(): the callback may still be running when
  // the dialog is gone.
  const auto select = m_request.onSelectPrinter;
  std::optional<QString> chosen;
  try {
    // With no callback set, chosen stays empty and the choice is reported as cancelled.
    if (select) chosen = co_await select();
  } catch (...) {
    if (self && !self->m_closed) {
      self->m_busy = false;
      self->refresh();
    }
    throw;
  }
  if (!self || self->m_closed) co_return;

  // A blank name counts as cancelled as well. A printer chosen earlier in this dialog then remains
  // in use.
  if (chosen && !isBlank(*chosen)) {
    m_chosenPrinter = trimText(*chosen);
    showMessage(QStringLiteral("Receipt printer selected: ") + *chosen,
                MessageBar::kDefaultDurationMs);
  } else {
    showMessage(QStringLiteral(
                    "Printer selection cancelled. Velmorant will keep the current receipt "
                    "printer."),
                MessageBar::kDefaultDurationMs);
  }
  m_busy = false;
  refresh();
}

}  // namespace velmorant
