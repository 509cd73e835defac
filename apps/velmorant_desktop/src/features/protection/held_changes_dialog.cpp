#include "features/protection/held_changes_dialog.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/app_dialog_frame.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/dialog_card.h"

#include <QAbstractItemDelegate>
#include <QBoxLayout>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace velmorant {
namespace {

// The table's greatest width, as the card gives it.
constexpr int kHeldChangesListWidth = 620;
// A row of one line, and the rows the table shows before it scrolls.
constexpr int kHeldChangeRowHeight = 28;
constexpr int kShownRowsAtMost = 12;
constexpr int kShownRowsAtLeast = 3;
// Room around a cell's text, and between the intro and the table.
constexpr int kCellPadding = 12;
constexpr int kBodySpacing = 12;
// How long the reading of the held tasks waits for the table's first paint.
constexpr int kReadStartDelayMs = 100;

// The longest kind a row names, for its column's width.
const QStringList& longKinds() {
  static const QStringList kinds{QStringLiteral("Customer balance correction"),
                                 QStringLiteral("Computer details"),
                                 QStringLiteral("Expense category")};
  return kinds;
}

QString introText(const HeldSyncChangeList& list) {
  const QString tasks = QString::number(list.taskCount());
  QString text;
  if (!list.complete()) {
    text = tasks + QStringLiteral(
                       " queued change(s) of this shop never reached the cloud from the computer "
                       "they were made on, and are held for a manager's review; the list is "
                       "still being read.");
  } else {
    text = QString::number(list.rowCount()) +
           QStringLiteral(
               " change(s) of this shop never reached the cloud from the computer they were "
               "made on, and are held for a manager's review");
    if (list.rowCount() != list.taskCount()) {
      text += QStringLiteral(" (") + tasks + QStringLiteral(" queued change(s))");
    }
    text += QLatin1Char('.');
  }
  text += QStringLiteral(
      " \"Adopt and send\" sends them from this computer; a change the cloud already has is not "
      "applied twice.");
  if (list.staysHeldCount() > 0) {
    text += QLatin1Char(' ') + QString::number(list.staysHeldCount()) +
            QStringLiteral(" of them stay held, as the list says.");
  }
  return text;
}

// The table: as tall as its rows up to a dozen, and never under three, so
// that the card fits the window and the table scrolls its own rows.
class HeldChangesTable : public QTableView {
 public:
  using QTableView::QTableView;

  QSize sizeHint() const override {
    const int rows = model() != nullptr ? model()->rowCount() : 0;
    return {kHeldChangesListWidth,
            heightFor(std::clamp(rows, kShownRowsAtLeast, kShownRowsAtMost))};
  }
  QSize minimumSizeHint() const override {
    return {CompactDialogLimits::minWidth, heightFor(kShownRowsAtLeast)};
  }
  // The height `row` needs, its record wrapped by its delegate in the width
  // the other columns leave it (the header stretches the record's column a
  // moment later).
  int neededHeight(int row) const {
    const QHeaderView* header = horizontalHeader();
    int width = viewport()->width();
    for (int column = 0; column < model()->columnCount(); ++column) {
      if (column != HeldChangesModel::record) width -= header->sectionSize(column);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, std::max(width, 1), 10000);
    const QModelIndex index = model()->index(row, HeldChangesModel::record);
    return itemDelegateForIndex(index)->sizeHint(option, index).height();
  }
  // Run when the table's width changed, its columns stretched to it.
  void onWidthChanged(std::function<void()> run) { m_widthChanged = std::move(run); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() && m_widthChanged) m_widthChanged();
  }

 private:
  int heightFor(int rows) const {
    return horizontalHeader()->sizeHint().height() + rows * kHeldChangeRowHeight + 2 * frameWidth();
  }

  std::function<void()> m_widthChanged;
};

}  // namespace

// ---- HeldChangesModel

HeldChangesModel::HeldChangesModel(std::unique_ptr<HeldSyncChangeList> list, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(std::move(list)),
      m_shown(static_cast<int>(m_list->rowCount())) {}

HeldChangesModel::~HeldChangesModel() = default;

bool HeldChangesModel::readMore(std::size_t tasks) {
  if (m_list->complete()) return false;
  // Rows are read before the view is told of them: a row that takes in
  // another task changes its names, a new row is added at the end. The
  // model counts the rows the view was told of, so a new row is counted
  // only once it is announced.
  const HeldSyncChangeList::Step step = m_list->readMore(tasks);
  const int read = static_cast<int>(m_list->rowCount());
  if (read > m_shown) {
    beginInsertRows({}, m_shown, read - 1);
    m_shown = read;
    endInsertRows();
  }
  for (const std::size_t row : step.changed) {
    Q_EMIT dataChanged(index(static_cast<int>(row), 0),
                       index(static_cast<int>(row), columnTotal - 1));
  }
  if (m_list->complete()) Q_EMIT completed();
  return !m_list->complete();
}

int HeldChangesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_shown;
}

int HeldChangesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnTotal;
}

QVariant HeldChangesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == kStaysHeldRole) {
    return m_list->staysHeld(row) ? QVariant(*m_list->change(row).staysHeld) : QVariant();
  }
  if (role == Qt::ForegroundRole) {
    if (index.column() == record && m_list->staysHeld(row)) return QColor(AppColors::dangerRed);
    return {};
  }
  if (role == Qt::TextAlignmentRole) {
    return index.column() == amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // Read on the first ask: only the rows on screen are asked for.
  const HeldSyncChange& change = m_list->change(row);
  switch (index.column()) {
    case kind:
      return change.kind;
    case record:
      if (role == Qt::ToolTipRole) {
        QString tip = change.record;
        if (!change.recordId.isEmpty() && change.recordId != change.record) {
          tip += QStringLiteral(" (") + change.recordId.left(200) + QLatin1Char(')');
        }
        if (change.taskCount > 1) {
          tip += QStringLiteral("\n") + QString::number(change.taskCount) +
                 QStringLiteral(" queued changes");
        }
        if (change.staysHeld) tip += QStringLiteral("\n") + *change.staysHeld;
        return tip;
      }
      return change.staysHeld ? change.record + QLatin1Char('\n') + *change.staysHeld
                              : change.record;
    case amount:
      return change.amount;
    case date:
      return change.date;
    default:
      return {};
  }
}

QVariant HeldChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kind:
      return QStringLiteral("Kind");
    case record:
      return QStringLiteral("Record");
    case amount:
      return QStringLiteral("Amount");
    case date:
      return QStringLiteral("Date");
    default:
      return {};
  }
}

// ---- HeldChangesDialog

HeldChangesDialog::HeldChangesDialog(std::unique_ptr<HeldSyncChangeList> list, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setWindowTitle(QStringLiteral("Held changes"));
  setModal(true);
  setWindowModality(Qt::WindowModal);

  // The first rows at once, so that the table opens filled.
  list->readMore(kFirstRead);
  m_model = new HeldChangesModel(std::move(list), this);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kBodySpacing);
  m_intro =
      new ElidedLabel(introText(m_model->list()), AppTypography::style(TypeRole::bodyMedium), body);
  m_intro->setObjectName(QStringLiteral("heldChangesIntro"));
  m_intro->setMaxLines(0);
  column->addWidget(m_intro);

  auto* table = new HeldChangesTable(body);
  table->onWidthChanged([this] { fitHeldBackRows(); });
  m_table = table;
  m_table->setObjectName(QStringLiteral("heldChangesList"));
  m_table->setModel(m_model);
  m_table->setFont(AppTypography::style(TypeRole::bodySmall).font());
  m_table->setShowGrid(false);
  m_table->setWordWrap(true);
  m_table->setTextElideMode(Qt::ElideRight);
  m_table->setAlternatingRowColors(true);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setTabKeyNavigation(false);
  m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_table->verticalHeader()->hide();
  // Every row is as tall as its neighbours but those that stay held: the
  // view never asks a row it does not show for its size.
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_table->verticalHeader()->setDefaultSectionSize(kHeldChangeRowHeight);
  m_table->verticalScrollBar()->setSingleStep(kHeldChangeRowHeight);
  QHeaderView* header = m_table->horizontalHeader();
  header->setFont(AppTypography::style(TypeRole::labelMedium).withWeight(700).font());
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  header->setMinimumSectionSize(0);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < HeldChangesModel::columnTotal; ++c) {
    header->setSectionResizeMode(
        c, c == HeldChangesModel::record ? QHeaderView::Stretch : QHeaderView::Fixed);
  }
  const QFontMetrics cells(m_table->font());
  int kindWidth = 0;
  for (const QString& kind : longKinds())
    kindWidth = std::max(kindWidth, cells.horizontalAdvance(kind));
  header->resizeSection(HeldChangesModel::kind, kindWidth + kCellPadding);
  header->resizeSection(HeldChangesModel::amount,
                        cells.horizontalAdvance(QStringLiteral("-9999999.99")) + kCellPadding);
  header->resizeSection(HeldChangesModel::date,
                        cells.horizontalAdvance(QStringLiteral("2026-03-02 10:00")) + kCellPadding);
  column->addWidget(m_table, 1);
  connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
    m_table->updateGeometry();
    fitHeldBackRows();
  });
  connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { fitHeldBackRows(); });
  connect(m_model, &HeldChangesModel::completed, this, [this] { updateIntro(); });

  m_limits.maxWidth = kHeldChangesListWidth;
  m_limits.minHeight = 200;
  m_limits.maxHeight = 480;
  // Room under the list for the refusal line and the buttons.
  m_limits.verticalReserve = 280;
  // Sized by the window it opens over, and again when that window changes.
  m_content = new AppCompactDialogContent(body, m_limits);

  auto* around = new QWidget;
  auto* aroundColumn = new QVBoxLayout(around);
  aroundColumn->setContentsMargins(0, 0, 0, 0);
  aroundColumn->setSpacing(10);
  aroundColumn->addWidget(m_content, 1);
  m_refusal = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::dangerRed).withWeight(700),
      around);
  m_refusal->setObjectName(QStringLiteral("heldChangesRefusal"));
  m_refusal->setMaxLines(3);
  m_refusal->hide();
  aroundColumn->addWidget(m_refusal);

  m_cancel = makeButton(ButtonVariant::outlined, QStringLiteral("Cancel"), {}, this);
  m_cancel->setObjectName(QStringLiteral("heldChangesCancel"));
  m_adopt = makeButton(ButtonVariant::filled, QStringLiteral("Adopt and send"),
                       QStringLiteral("cloud_upload"), this);
  m_adopt->setObjectName(QStringLiteral("heldChangesAdopt"));
  const DialogCardParts card = layOutDialogCard(
      this, QStringLiteral("Held changes"), QStringLiteral("Restored work waiting for a manager"),
      QStringLiteral("rule_folder"), around, {m_cancel, m_adopt});
  // Wide enough for the four columns; the frame keeps 19 on each side.
  card.frame->setMaxCardWidth(kHeldChangesListWidth + 2 * 19);

  // The card's Enter keys press the focused button and nothing else: the
  // dialog opens on "Cancel", and Enter in the list adopts nothing, so only
  // a person who has moved to "Adopt and send" adopts by Enter.
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_adopt, &QPushButton::clicked, this, [this] {
    m_refusal->hide();
    Q_EMIT adoptRequested();
  });
  m_cancel->setFocus();
  fitHeldBackRows();
  fitTableHeight();
  // The rest of the held tasks, a step at each turn of the event loop, from
  // the table's first paint on (or a moment after opening, should it not
  // be painted).
  m_table->viewport()->installEventFilter(this);
  QTimer::singleShot(kReadStartDelayMs, this, [this] { startReading(); });
}

void HeldChangesDialog::startReading() {
  if (m_reading) return;
  m_reading = true;
  if (!complete()) QTimer::singleShot(0, this, [this] { readNextStep(); });
}

bool HeldChangesDialog::complete() const { return m_model->list().complete(); }

QStringList HeldChangesDialog::rows() const {
  QStringList rows;
  const HeldSyncChangeList& list = m_model->list();
  for (std::size_t row = 0; row < list.rowCount(); ++row) {
    const HeldSyncChange& change = list.change(row);
    rows << QStringList{change.kind, change.record, change.amount, change.date}.join(
        QStringLiteral(" | "));
  }
  return rows;
}

void HeldChangesDialog::readNextStep() {
  if (m_model->readMore(kReadStep)) QTimer::singleShot(0, this, [this] { readNextStep(); });
}

void HeldChangesDialog::updateIntro() {
  m_intro->setText(introText(m_model->list()));
  fitTableHeight();
}

void HeldChangesDialog::fitTableHeight() {
  QSize window = QSize(1366, 768);
  if (m_reference != nullptr) {
    window = m_reference->size();
  } else if (const QScreen* shown = screen()) {
    window = shown->availableGeometry().size();
  }
  const QSize bounds = AppCompactDialogContent::boundsFor(window, m_limits);
  const int intro = m_intro->hasHeightForWidth() ? m_intro->heightForWidth(bounds.width())
                                                 : m_intro->sizeHint().height();
  const int room = bounds.height() - intro - kBodySpacing;
  m_table->setMaximumHeight(std::max(room, m_table->minimumSizeHint().height()));
}

bool HeldChangesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_reference && event->type() == QEvent::Resize) fitTableHeight();
  if (!m_reading && watched == m_table->viewport() && event->type() == QEvent::Paint) {
    startReading();
  }
  return QDialog::eventFilter(watched, event);
}

void HeldChangesDialog::showEvent(QShowEvent* event) {
  // The window it opens over, as its body follows it.
  QWidget* reference = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (reference != m_reference) {
    if (m_reference != nullptr) m_reference->removeEventFilter(this);
    m_reference = reference;
    if (reference != nullptr) reference->installEventFilter(this);
  }
  fitTableHeight();
  QDialog::showEvent(event);
}

void HeldChangesDialog::fitHeldBackRows() {
  const HeldSyncChangeList& list = m_model->list();
  if (list.staysHeldCount() == 0) return;
  // Those rows only are measured, by the view's own delegate at the
  // columns' widths.
  for (std::size_t row = 0; row < list.rowCount(); ++row) {
    if (!list.staysHeld(row)) continue;
    const int index = static_cast<int>(row);
    m_table->verticalHeader()->resizeSection(
        index, std::max(kHeldChangeRowHeight,
                        static_cast<const HeldChangesTable*>(m_table)->neededHeight(index) +
                            kCellPadding / 2));
  }
}

void HeldChangesDialog::setWaiting(bool waiting) {
  m_cancel->setEnabled(!waiting);
  m_adopt->setEnabled(!waiting);
  if (!waiting && !m_adopt->hasFocus() && !m_cancel->hasFocus()) m_adopt->setFocus();
}

void HeldChangesDialog::showRefusal(const QString& text) {
  m_refusal->setText(text);
  m_refusal->setToolTip(text);
  m_refusal->show();
}

}  // namespace velmorant
