/*
 * Shows a saved gold transaction as a dialog of label and value rows, and opens further dialogs
 * over it for its receipt, a reprint request and a correction or reversal plan. Each opener asks
 * the page's controller for a read model, builds the dialog from it and hosts it; an exception on
 * the way becomes a message and a null result. The rows live in an unchanging model, which the
 * view measures once and then fits to each new width. Painting, measuring and the text reported as
 * shown share the same layout helpers, so they must change together. Copying goes through
 * TextClipboard everywhere.
 */
#include "features/gold/gold_history_dialogs.h"

#include "common/safe_error_message.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/text_clipboard.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/velmorant_controller.h"

#include "core_domain/clock.h"
#include "core_domain/staff/user_account.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace velmorant {
namespace {

// The match follows the platform's own copy shortcut, so it is not tied to Ctrl on every system.
bool isCopy(QKeyEvent* event) { return event->matches(QKeySequence::Copy); }

// A read-only line whose Ctrl+C goes through the program's clipboard.
class SelectableLine : public QLineEdit {
 public:
  explicit SelectableLine(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFrame(false);
  }

 protected:
  // The copy key is caught before the base class sees it, since QLineEdit would write to the
  // system clipboard itself. With nothing selected the whole line is copied; every other key keeps
  // its usual effect.
  void keyPressEvent(QKeyEvent* event) override {
    if (isCopy(event)) {
      TextClipboard::current().setText(hasSelectedText() ? selectedText() : text());
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// The receipt: fixed-width lines, selectable, read only.
class ReceiptText : public QPlainTextEdit {
 public:
  ReceiptText(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("goldReceiptText"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(AppTypography::fixedPitchFont());
    setPlainText(text);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The mask drops the top byte of each colour, leaving six hex digits for the style sheet; the
    // zero fill keeps leading zeros. A value of 0xFF0A0B0C becomes "0a0b0c", where an unpadded
    // number would give only five digits.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: #%1; border: 1px solid #%2; "
                                 "border-radius: 10px; padding: 8px; color: #%3; }")
                      .arg(AppColors::white & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                      .arg(AppColors::line & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                      .arg(AppColors::ink & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
    // With wrapping off, one text block is one line on screen, so the block count is the line
    // count. It must be read after setPlainText.
    const int lines = std::max(1, static_cast<int>(document()->blockCount()));
    // Every line shows; the dialog body scrolls, a long line sideways here.
    setFixedHeight(lines * fontMetrics().lineSpacing() + 2 * 8 + 2 * 6 +
                   horizontalScrollBar()->sizeHint().height());
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (isCopy(event)) {
      // Qt separates the lines of a cursor's selection with U+2029 rather than a newline, so they
      // are turned back before the text reaches the clipboard. toPlainText already uses newlines.
      const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
      TextClipboard::current().setText(selected.isEmpty() ? toPlainText() : selected);
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

// Lays `text` out in lines of at most `width`, broken between words where
// it can and anywhere else where it must (a long id); its height.
int layOutWrapped(QTextLayout& layout, int width) {
  // The caller keeps the layout afterwards: paint draws it, shownText walks its lines and
  // rowHeightsAt needs just the height. All three must pass the same text, font and width for a
  // row to fit what is painted in it.
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  // createLine returns an invalid line once the text is used up. Each line is placed below the
  // heights of those before it, and a width of zero or less is raised to 1.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  // Rounding up keeps a fractional height from cutting the last line: three lines of 17.25 make
  // 51.75 and give 52.
  return static_cast<int>(std::ceil(y));
}

// The same type role as cellStyle gives a value cell; widths measured with another font would not
// match the painted text.
QFont valueFont() { return AppTypography::style(TypeRole::bodyMedium).font(); }

// The padding above and below a wrapped value.
constexpr int kWrapPadding = 6;
// Space kept at the left and right of a cell's text. Column widths count it twice, as cellTextBox
// takes it off both sides.
constexpr int kCellPadding = 6;

// Headings in small bold type, labels small and muted, values in body type.
TypeStyle cellStyle(bool heading, int column) {
  // The heading test comes first, because a heading also sits in column 0 and would otherwise be
  // styled as a label.
  if (heading) return AppTypography::style(TypeRole::titleSmall);
  if (column == 0) return AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText);
  return AppTypography::style(TypeRole::bodyMedium);
}

// Where a cell's text goes inside the cell.
QRect cellTextBox(const QRect& cell, bool heading) {
  // A label or value loses 6 on each side, so a cell 200 wide leaves 188 for text. A heading
  // starts flush left and 12 lower, which sets it apart from the rows above it.
  return cell.adjusted(heading ? 0 : kCellPadding, heading ? 12 : 0, -kCellPadding, 0);
}

QString cellShownText(const QString& text, const TypeStyle& style, int width) {
  return QFontMetrics(style.font()).elidedText(text, Qt::ElideRight, width);
}

// A value as it is laid out over lines: one of figures joined by " | "
// ("payments 192.00 | debits 0.00") breaks only between its figures, the
// bar staying at the end of the line; any other breaks between words.
QString wrappableValue(const QString& value) {
  // Every space is made non-breaking except the one after each bar, so "payments 192.00 | debits
  // 0.00" has a single break point, before "debits". The replacement separator is three characters
  // long like the original, so the result has the same length as the value; shownText relies on
  // that when it uses positions from one in the other.
  static const QString separator = QStringLiteral(" | ");
  if (!value.contains(separator)) return value;
  const QChar nonBreaking(0x00A0);
  QStringList figures = value.split(separator);
  for (QString& figure : figures) figure.replace(u' ', nonBreaking);
  return figures.join(QString(nonBreaking) + QStringLiteral("| "));
}

// The height of a row whose value takes `textHeight`.
int rowHeightFor(int textHeight) {
  // A short value still gets the standard row height; a taller one gets its text plus the padding
  // above and below it.
  return std::max(GoldDetailRowsView::kRowHeight, textHeight + 2 * kWrapPadding);
}

// Paints the rows: headings in small bold type, labels small and muted,
// values in body type over as many lines as they take; the selected cells
// tinted, the current one framed while the view has the keyboard.
class RowsDelegate : public QStyledItemDelegate {
 public:
  explicit RowsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  // Works from the model's roles and the cell's rectangle alone. The painter is shared with the
  // other cells of the view, so the font, pen, clip and render hints set here are undone by the
  // restore at the end.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    const QRect box = option.rect;
    const bool heading = index.data(GoldDetailRowsModel::kHeadingRole).toBool();
    if ((option.state & QStyle::State_Selected) != 0 && !heading) {
      painter->fillRect(box.adjusted(0, 1, 0, -1), argb(AppColors::tintGreen));
    }
    const TypeStyle style = cellStyle(heading, index.column());
    painter->setFont(style.font());
    painter->setPen(argb(style.color));
    const QRect textBox = cellTextBox(box, heading);
    const QString full = index.data(Qt::DisplayRole).toString();
    // Values are laid out exactly as rowHeightsAt measured them, so the lines fit the height the
    // view gave the row. Labels and headings stay on one line and are cut with an ellipsis.
    if (!heading && index.column() == 1) {
      QTextLayout layout(wrappableValue(full), style.font());
      layOutWrapped(layout, textBox.width());
      // Clipping to the cell stops lines from running into the next row when the row is lower than
      // its text, as it can be before the heights are fitted.
      painter->setClipRect(box);
      layout.draw(painter, QPointF(textBox.left(), textBox.top() + kWrapPadding));
      painter->setClipping(false);
    } else {
      const QString text = cellShownText(full, style, textBox.width());
      // Labels hang from the top so that they stay beside the first line of a value that wraps;
      // centred, they would drift down as the row grows.
      const Qt::Alignment vertical = heading ? Qt::AlignVCenter : Qt::AlignTop;
      painter->drawText(textBox.adjusted(0, vertical == Qt::AlignTop ? kWrapPadding + 2 : 0, 0, 0),
                        Qt::AlignLeft | vertical, text);
    }
    if ((option.state & QStyle::State_HasFocus) != 0 && !heading) {
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(argb(AppColors::brandGreen), 1.5));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(QRectF(box).adjusted(1, 2, -1, -2), 6, 6);
    }
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    // The view opens this editor on a double click or the edit key. It offers a part of the value
    // for selection, while the cells themselves can only be selected whole.
    auto* line = new SelectableLine(parent);
    line->setFont(AppTypography::style(TypeRole::bodyMedium).font());
    return line;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = static_cast<QLineEdit*>(editor);
    // The editor gets the full text, not the cut or wrapped form on screen, and starts fully
    // selected so that the copy key works at once. The cast holds because createEditor makes
    // nothing but a SelectableLine.
    line->setText(index.data(Qt::DisplayRole).toString());
    line->selectAll();
  }

  // Read only: nothing goes back.
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

QWidget* sectionHeading(const QString& text) {
  auto* label = new ElidedLabel(text, AppTypography::style(TypeRole::titleSmall));
  label->setObjectName(QStringLiteral("goldDialogHeading"));
  label->setMaxLines(2);
  return label;
}

// Adding the parts to the layout makes the body their parent, which is why callers create them
// without one. The stretch at the end takes up spare height and keeps the parts at the top.
QWidget* historyDialogColumn(const QList<QWidget*>& parts) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  for (QWidget* part : parts) layout->addWidget(part);
  layout->addStretch(1);
  return body;
}

// The controller's failure, in the message bar over the dialog that asked.
void showFailure(QWidget* context, const std::exception& error) {
  showGoldMessage(context, safeErrorMessage(error, 300, true), StatusTone::danger);
}

}  // namespace

// ---- The command ------------------------------------------------------------------------

GoldTransactionCorrectionReversalCommand goldCorrectionReversalCommand(
    GoldTransactionCorrectionReversalPath path, const std::optional<QString>& signedInUserId,
    const UtcDateTime& now) {
  // Without a signed-in user the command is issued under the fixed local operator, so the operator
  // field is filled in either case.
  const QString operatorId =
      signedInUserId ? *signedInUserId : QString::fromLatin1(kGoldLocalOperator);
  // The business date and the exact time both come from the one `now` passed in, so they cannot
  // fall on different sides of midnight. No clock is read here, which makes the result repeatable
  // for a given input.
  return {.path = path,
          .reason = QStringLiteral("Audited ") + goldTransactionCorrectionReversalPathName(path) +
                    QStringLiteral(" from transaction history detail"),
          .operatorUserId = operatorId,
          .approvingUserId = operatorId + QStringLiteral(":history-approval"),
          .businessDate = velmorantUtcDateText(now),
          .occurredAtText = now.toIsoString()};
}

// ---- Rows ---------------------------------------------------------------------------------

GoldDetailLines goldDetailLines(const GoldReportRows& rows) {
  // Every report row becomes a line of kind row, in the same order; no headings arise here. An
  // empty report gives an empty list, which the view also accepts.
  GoldDetailLines lines;
  lines.reserve(rows.size());
  for (const GoldReportRow& row : rows) {
    lines.push_back({GoldDetailLine::Kind::row, row.label, row.value});
  }
  return lines;
}

// The lines are shared as const and stay unchanged for the life of the model, so the view can
// measure them once in its constructor. The pointer must not be null, as rowCount reads through it
// without a check.
GoldDetailRowsModel::GoldDetailRowsModel(std::shared_ptr<const GoldDetailLines> lines,
                                         QObject* parent)
    : QAbstractTableModel(parent), m_lines(std::move(lines)) {}

int GoldDetailRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent would be a cell, and cells of a table have no children; the counts apply to the
  // root alone.
  return parent.isValid() ? 0 : static_cast<int>(m_lines->size());
}

int GoldDetailRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant GoldDetailRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const GoldDetailLine& line = m_lines->at(static_cast<std::size_t>(index.row()));
  const bool heading = line.kind == GoldDetailLine::Kind::heading;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // A heading has its text in column 0 only. Its other cell lies under the span the view sets,
      // and stays empty for anyone who reads the model directly.
      if (heading) return index.column() == 0 ? line.label : QString();
      return index.column() == 0 ? line.label : line.value;
    case Qt::ToolTipRole:
      if (heading) return {};
      // The tooltip carries the whole text, which matters where the label on screen has been cut
      // with an ellipsis.
      return index.column() == 0 ? line.label : line.value;
    case kHeadingRole:
      return heading;
    default:
      return {};
  }
}

Qt::ItemFlags GoldDetailRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A heading is enabled but not selectable, so dragging a selection across it leaves it out of
  // the copied text. It can still become the current cell, which selectedText checks for.
  if (data(index, kHeadingRole).toBool()) return Qt::ItemIsEnabled;
  // "Editable" only so that a value opens as selectable text.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The flags call the cells editable, so writing is refused here, in addition to the delegate's
// empty setModelData.
bool GoldDetailRowsModel::setData(const QModelIndex&, const QVariant&, int) { return false; }

// Sets up a frameless two-column table, measures all texts once and spans the headings. Row
// heights and the label width start at defaults; fitRows sets the real ones when a width is known.
GoldDetailRowsView::GoldDetailRowsView(GoldDetailLines lines, QWidget* parent)
    : QTableView(parent),
      m_model(new GoldDetailRowsModel(std::make_shared<const GoldDetailLines>(std::move(lines)),
                                      this)) {
  setObjectName(QStringLiteral("goldDetailRows"));
  setModel(m_model);
  // A view does not take ownership of its delegate, so the delegate is made a child of the view.
  setItemDelegate(new RowsDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setTabKeyNavigation(false);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
  // The style's own minimum section size could override the computed widths and heights; zero,
  // here and for the rows below, lets them apply as they are.
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  horizontalHeader()->resizeSection(0, kLabelWidth);
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalScrollBar()->setSingleStep(kRowHeight);

  // The parameter has been moved into the model by now, so the lines are read back from there.
  const GoldDetailLines& all = m_model->lines();
  const QFontMetrics labelMetrics(cellStyle(false, 0).font());
  const QFontMetrics valueMetrics(valueFont());
  // This list runs parallel to the lines, with 0 for a heading, because rowHeightsAt looks widths
  // up by row. m_labelNeeds holds only real rows and is sorted, so its positions say nothing about
  // rows.
  m_valueWidths.reserve(all.size());
  for (const GoldDetailLine& line : all) {
    if (line.kind != GoldDetailLine::Kind::row) {
      m_valueWidths.push_back(0);
      continue;
    }
    // A label 140 wide needs 140 + 12 + 1 = 153; the extra pixel guards against an ellipsis caused
    // by rounding.
    m_labelNeeds.push_back(labelMetrics.horizontalAdvance(line.label) + 2 * kCellPadding + 1);
    m_valueWidths.push_back(valueMetrics.horizontalAdvance(wrappableValue(line.value)) + 1);
  }
  // Largest first, the order that the binary search in labelWidthAt depends on.
  std::sort(m_labelNeeds.begin(), m_labelNeeds.end(), std::greater<>());
  for (std::size_t row = 0; row < all.size(); ++row) {
    if (all[row].kind != GoldDetailLine::Kind::heading) continue;
    const int index = static_cast<int>(row);
    setSpan(index, 0, 1, 2);
    verticalHeader()->resizeSection(index, kHeadingHeight);
  }
}

void GoldDetailRowsView::fitToContent() {
  // Set before fitRows, which fixes the view's height only when this is on. From then on each
  // change of width fixes the height anew, so the surrounding dialog scrolls instead of the table.
  m_fitsContent = true;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fitRows(width());
}

int GoldDetailRowsView::labelColumnWidth() const { return columnWidth(0); }

// Retraces what paint does, without a painter, to tell which text is visible at the present sizes.
// An index outside the table gives an empty string.
QString GoldDetailRowsView::shownText(int row, int column) const {
  const QModelIndex index = m_model->index(row, column);
  if (!index.isValid()) return {};
  const bool heading = index.data(GoldDetailRowsModel::kHeadingRole).toBool();
  // A heading spans both columns, so it has the full viewport to itself rather than the width of
  // column 0.
  const int width = heading ? viewport()->width() : columnWidth(column);
  const QRect box = cellTextBox(QRect(0, 0, width, rowHeight(row)), heading);
  const QString text = index.data(Qt::DisplayRole).toString();
  if (heading || column == 0) return cellShownText(text, cellStyle(heading, column), box.width());
  // The lines of the value that its row has room for.
  QTextLayout layout(wrappableValue(text), valueFont());
  layOutWrapped(layout, box.width());
  const qreal room = box.height() - kWrapPadding;
  int shown = 0;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // Stops at the first line that would reach into the bottom padding, with half a pixel of
    // tolerance. In a row 52 high the room is 46: two lines of 20 end at 6 + 40 = 46 and count, a
    // third would end at 66 and does not.
    if (kWrapPadding + line.y() + line.height() > room + 0.5) break;
    shown = line.textStart() + line.textLength();
  }
  // `shown` is a position in the wrapped form but cuts the original, which works because
  // wrappableValue keeps the length. The result therefore has ordinary spaces.
  return shown >= text.size() ? text : text.left(shown) + QChar(0x2026);
}

int GoldDetailRowsView::labelWidthAt(int width) const {
  // The labels take the width they need while the values keep at least
  // three fifths of the view.
  const int widest = std::max(kLabelWidth, width * 2 / 5);
  // Finds the largest need that is within the limit. At a width of 600 the limit is 240, if
  // kLabelWidth is no larger; needs of 310, 232 and 180 then give 232, and the label needing 310
  // is cut. In a narrow view kLabelWidth wins over the two fifths, and it is also the answer when
  // no need fits.
  const auto fitting = std::lower_bound(m_labelNeeds.begin(), m_labelNeeds.end(), widest,
                                        std::greater<>());
  return fitting == m_labelNeeds.end() ? kLabelWidth : std::max(kLabelWidth, *fitting);
}

const std::vector<int>& GoldDetailRowsView::rowHeightsAt(int width) const {
  // The heights of the last width asked for are kept. The returned reference points at that store,
  // so a call with another width overwrites what an earlier caller still holds.
  if (width == m_heightsWidth) return m_heights;
  // The same width that paint has for a value: at 600 with labels of 232 it is 600 - 232 - 12 =
  // 356. The floor of 40 keeps a very narrow view from yielding a zero or negative width.
  const int valueWidth = std::max(width - labelWidthAt(width) - 2 * kCellPadding, 40);
  const QFont font = valueFont();
  // A value on one line: the height of any one line.
  QTextLayout probe(QStringLiteral("0"), font);
  const int oneLine = rowHeightFor(layOutWrapped(probe, valueWidth));
  const GoldDetailLines& all = m_model->lines();
  m_heights.assign(all.size(), oneLine);
  for (std::size_t row = 0; row < all.size(); ++row) {
    if (all[row].kind == GoldDetailLine::Kind::heading) {
      m_heights[row] = kHeadingHeight;
    } else if (m_valueWidths[row] > valueWidth) {
      // Only values wider than the column are laid out; the others keep the height measured once
      // above. The stored widths were taken from the wrapped form too, so the comparison is like
      // with like.
      QTextLayout layout(wrappableValue(all[row].value), font);
      m_heights[row] = rowHeightFor(layOutWrapped(layout, valueWidth));
    }
  }
  m_heightsWidth = width;
  return m_heights;
}

int GoldDetailRowsView::contentHeightAt(int width) const {
  const std::vector<int>& heights = rowHeightsAt(width);
  return std::accumulate(heights.begin(), heights.end(), 0);
}

// The label column is set first and the value column stretches over the rest. Sections that
// already have the right size are left alone, which spares the view needless relayouts.
void GoldDetailRowsView::fitRows(int width) {
  const int label = labelWidthAt(width);
  if (columnWidth(0) != label) horizontalHeader()->resizeSection(0, label);
  const std::vector<int>& heights = rowHeightsAt(width);
  for (std::size_t row = 0; row < heights.size(); ++row) {
    const int index = static_cast<int>(row);
    if (rowHeight(index) != heights[row]) verticalHeader()->resizeSection(index, heights[row]);
  }
  // The height is fixed last, once the rows have their sizes. A view without rows would come to 0
  // and is held at 1 plus its frame.
  if (m_fitsContent) setFixedHeight(std::max(contentHeightAt(width), 1) + 2 * frameWidth());
}

void GoldDetailRowsView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // fitRows may fix the height, which brings another resize event with the same width; returning
  // here ends that chain. A change of height alone does not affect wrapping either.
  if (event->size().width() == event->oldSize().width()) return;
  fitRows(event->size().width());
}

QString GoldDetailRowsView::selectedText() const {
  // The selection lists its cells in no dependable order, so the nested maps sort them by row and
  // then by column.
  std::map<int, std::map<int, QString>> cells;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
    cells[index.row()][index.column()] = index.data(Qt::DisplayRole).toString();
  }
  // With nothing selected, the current cell is copied instead, unless it is a heading.
  if (cells.empty() && currentIndex().isValid() &&
      !currentIndex().data(GoldDetailRowsModel::kHeadingRole).toBool()) {
    return currentIndex().data(Qt::DisplayRole).toString();
  }
  QStringList rows;
  for (const auto& [row, columns] : cells) {
    // Cells are joined by tabs and rows by newlines. Only selected cells count: label and value of
    // one row and just the value of a later one give "label, tab, value, newline, value", with no
    // empty field for the missing label.
    QStringList texts;
    for (const auto& [column, text] : columns) texts << text;
    rows << texts.join(u'\t');
  }
  return rows.join(u'\n');
}

void GoldDetailRowsView::keyPressEvent(QKeyEvent* event) {
  if (isCopy(event)) {
    const QString text = selectedText();
    // An empty result leaves the clipboard as it was. The key is still accepted, so the base class
    // does not run its own copy.
    if (!text.isEmpty()) TextClipboard::current().setText(text);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// ---- The dialogs ------------------------------------------------------------------------

GoldTransactionHistoryDetailDialog::GoldTransactionHistoryDetailDialog(
    const GoldTransactionHistoryDetailReadModel& detail, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), detail.title, QStringLiteral("manage_search"),
                 parent) {
  // Created without a parent and handed to historyDialogColumn below, whose layout adopts it.
  // m_rows stays a plain pointer to a widget that the dialog owns.
  m_rows = new GoldDetailRowsView(goldDetailLines(detail.rows));
  m_rows->setObjectName(QStringLiteral("goldTransactionDetailRows"));
  m_rows->fitToContent();
  setBody(new GoldDialogContent(
      kMaxWidth, GoldDialogBody::content,
      historyDialogColumn(
          {new GoldDialogIntroBand(
               QStringLiteral("Saved transaction review"),
               QStringLiteral("Review this saved transaction. Use receipt preview, reprint, "
                              "correction or reversal only when needed."),
               QStringLiteral("manage_search"),
               {{QStringLiteral("Read-only review"), {}, StatusTone::neutral},
                {QStringLiteral("Receipt options"), {}, StatusTone::neutral},
                {QStringLiteral("Controlled correction"), {}, StatusTone::neutral}}),
           sectionHeading(QStringLiteral("Transaction details")), m_rows})));
  // The action buttons are only created here. openGoldTransactionHistoryDetail connects them,
  // since their work needs the page and the entry, which this dialog does not hold.
  m_preview = addActionButton(QStringLiteral("Preview receipt"), ButtonVariant::text,
                              QStringLiteral("receipt"));
  m_preview->setObjectName(QStringLiteral("goldHistoryPreviewReceipt"));
  m_printAgain = addActionButton(QStringLiteral("Print again"), ButtonVariant::text,
                                 QStringLiteral("replay"));
  m_printAgain->setObjectName(QStringLiteral("goldHistoryPrintAgain"));
  m_correct = addActionButton(QStringLiteral("Correct record"), ButtonVariant::text,
                              QStringLiteral("rule_folder"));
  m_correct->setObjectName(QStringLiteral("goldHistoryCorrectRecord"));
  m_reverse = addActionButton(QStringLiteral("Reverse record"), ButtonVariant::filled,
                              QStringLiteral("history"));
  m_reverse->setObjectName(QStringLiteral("goldHistoryReverseRecord"));
  m_close = addCloseButton();
}

GoldPostTransactionReceiptDialog::GoldPostTransactionReceiptDialog(
    const GoldPostTransactionReceiptReadModel& receipt, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Saved receipt"),
                 QStringLiteral("receipt"), parent) {
  // The presence of a descriptor decides the wording and the status colour. The preview lines are
  // shown in both cases, so an unavailable receipt can still display whatever text the read model
  // gives.
  const bool available = receipt.receiptDescriptor.has_value();
  m_text = new ReceiptText(receipt.previewLines.join(u'\n'), nullptr);
  setBody(new GoldDialogContent(
      kMaxWidth, GoldDialogBody::content,
      historyDialogColumn(
          {new GoldDialogIntroBand(
               QStringLiteral("Receipt details"),
               available ? QStringLiteral("Receipt preview is available. This view does not "
                                          "change the saved transaction.")
                         : QStringLiteral("Receipt preview is not available for this "
                                          "transaction."),
               QStringLiteral("receipt"),
               {{available ? QStringLiteral("Receipt available")
                           : QStringLiteral("Receipt unavailable"),
                 QStringLiteral("receipt"), available ? StatusTone::success : StatusTone::warning},
                {QStringLiteral("Read-only"), QStringLiteral("visibility"), StatusTone::neutral}}),
           sectionHeading(QStringLiteral("Receipt text")), m_text})));
  m_close = addCloseButton();
}

GoldReceiptReprintFromHistoryDialog::GoldReceiptReprintFromHistoryDialog(
    const GoldReceiptReprintFromHistoryReadModel& reprint, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey), QStringLiteral("Print receipt again"),
                 QStringLiteral("replay"), parent) {
  // An audit event in the read model is what counts as a recorded request; the dialog itself makes
  // no request and only reports the outcome.
  const bool recorded = reprint.auditEvent().has_value();
  setBody(new GoldDialogContent(
      kMaxWidth, GoldDialogBody::content,
      historyDialogColumn({new GoldDialogIntroBand(
          QStringLiteral("Reprint request"),
          recorded ? QStringLiteral("The reprint request has been recorded. Reprinting does not "
                                    "create another transaction.")
                   : QStringLiteral("The receipt cannot be reprinted until manager access and "
                                    "the saved receipt record are available."),
          QStringLiteral("replay"),
          {{recorded ? QStringLiteral("Reprint request recorded")
                     : QStringLiteral("Reprint not available"),
            QStringLiteral("replay"), recorded ? StatusTone::success : StatusTone::warning},
           {QStringLiteral("No duplicate transaction"), QStringLiteral("lock"),
            StatusTone::neutral}})})));
  m_close = addCloseButton();
}

GoldTransactionCorrectionReversalDialog::GoldTransactionCorrectionReversalDialog(
    const GoldTransactionCorrectionReversalReadModel& plan, QWidget* parent)
    : GoldDialog(QString::fromLatin1(kIdentityKey),
                 plan.allowed ? QStringLiteral("Correction or reversal available")
                              : QStringLiteral("Correction or reversal blocked"),
                 QStringLiteral("rule_folder"), parent) {
  QList<QWidget*> parts{new GoldDialogIntroBand(
      QStringLiteral("Correction / reversal control"),
      plan.allowed ? QStringLiteral("This record can be corrected or reversed through the "
                                    "controlled transaction process. The original saved record "
                                    "is kept for history.")
                   : QStringLiteral("This record cannot be corrected or reversed from this screen."),
      plan.allowed ? QStringLiteral("verified") : QStringLiteral("lock"),
      {{plan.allowed ? QStringLiteral("Action available") : QStringLiteral("Action blocked"),
        plan.allowed ? QStringLiteral("verified") : QStringLiteral("lock"),
        plan.allowed ? StatusTone::success : StatusTone::warning},
       {QStringLiteral("Original record kept"), QStringLiteral("history"), StatusTone::neutral}})};
  // The plan's rows depend on there being any, not on `allowed`, so a blocked plan that has rows
  // still shows them. m_plan is assigned in this branch alone.
  if (!plan.compensatingRows.empty()) {
    m_plan = new GoldDetailRowsView(goldDetailLines(plan.compensatingRows));
    m_plan->setObjectName(QStringLiteral("goldReversalPlanRows"));
    m_plan->fitToContent();
    parts << sectionHeading(QStringLiteral("Reversal plan")) << m_plan;
  }
  setBody(new GoldDialogContent(kMaxWidth, GoldDialogBody::content, historyDialogColumn(parts)));
  m_close = addCloseButton();
}

// ---- Openers ------------------------------------------------------------------------------

void hostGoldDialogOver(QDialog* over, QDialog* dialog) {
  // The window flags are passed along because setParent without them would turn the dialog into a
  // child widget drawn inside `over`. It also hides the widget, so it has to come before open.
  dialog->setParent(over, dialog->windowFlags() | Qt::Dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // open returns at once and does not wait for an answer. As the dialog deletes itself on closing,
  // a pointer returned by the openers must not be used after that.
  dialog->open();
}

GoldTransactionHistoryDetailDialog* openGoldTransactionHistoryDetail(
    VelmorantNavigationPage& page, const GoldTransactionHistoryEntry& entry) {
  GoldTransactionHistoryDetailDialog* dialog = nullptr;
  try {
    dialog = new GoldTransactionHistoryDetailDialog(
        page.controller().buildGoldTransactionHistoryDetail(entry));
  } catch (const std::exception& error) {
    // No dialog exists yet at this point, so the message goes to the page; the openers further
    // down report over the dialog that asked.
    showFailure(&page, error);
    return nullptr;
  }
  // The dialog may outlast the page, so the handlers hold a guarded pointer that turns null when
  // the page is destroyed, and then do nothing. The dialog itself can be captured plainly: it is
  // also the context of each connection, which ends with it.
  QPointer<VelmorantNavigationPage> host(&page);
  // The dialog keeps its own copy of the entry: the page rebuilds its list
  // on every change of the controller, the dialog stays.
  QObject::connect(dialog->previewReceiptButton(), &QPushButton::clicked, dialog,
                   [host, dialog, entry] {
                     if (host) openGoldPostTransactionReceiptDisplay(*host, dialog, entry);
                   });
  QObject::connect(dialog->printAgainButton(), &QPushButton::clicked, dialog,
                   [host, dialog, entry] {
                     if (host) requestGoldReceiptReprintFromHistory(*host, dialog, entry);
                   });
  // Correcting and reversing take the same route and differ only in the path they pass.
  QObject::connect(dialog->correctButton(), &QPushButton::clicked, dialog, [host, dialog, entry] {
    if (host) {
      prepareGoldTransactionCorrectionReversal(
          *host, dialog, entry, GoldTransactionCorrectionReversalPath::supersedingCorrection);
    }
  });
  QObject::connect(dialog->reverseButton(), &QPushButton::clicked, dialog, [host, dialog, entry] {
    if (host) {
      prepareGoldTransactionCorrectionReversal(
          *host, dialog, entry, GoldTransactionCorrectionReversalPath::compensatingReversal);
    }
  });
  return page.hostDialog(dialog);
}

// The read model is built before the dialog, so a failure in the controller leaves no half-made
// window. The message then appears over the detail dialog, which stays open.
GoldPostTransactionReceiptDialog* openGoldPostTransactionReceiptDisplay(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry) {
  try {
    auto* dialog = new GoldPostTransactionReceiptDialog(
        page.controller().buildGoldPostTransactionReceiptDisplay(entry));
    hostGoldDialogOver(over, dialog);
    return dialog;
  } catch (const std::exception& error) {
    showFailure(over, error);
    return nullptr;
  }
}

GoldReceiptReprintFromHistoryDialog* requestGoldReceiptReprintFromHistory(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry) {
  try {
    // A refusal need not be an exception: a result without an audit event still opens the dialog,
    // worded as unavailable and with a warning tone. Only a thrown error skips the dialog.
    const GoldReceiptReprintFromHistoryReadModel reprint =
        page.controller().requestGoldReceiptReprintFromHistory(entry);
    const bool recorded = reprint.auditEvent().has_value();
    auto* dialog = new GoldReceiptReprintFromHistoryDialog(reprint);
    hostGoldDialogOver(over, dialog);
    // The status message is read after the request has run and is shown over the detail dialog,
    // not over the new one on top of it.
    showGoldMessage(over, page.controller().statusMessage(),
                    recorded ? StatusTone::success : StatusTone::warning);
    return dialog;
  } catch (const std::exception& error) {
    showFailure(over, error);
    return nullptr;
  }
}

GoldTransactionCorrectionReversalDialog* prepareGoldTransactionCorrectionReversal(
    VelmorantNavigationPage& page, QDialog* over, const GoldTransactionHistoryEntry& entry,
    GoldTransactionCorrectionReversalPath path) {
  VelmorantController& controller = page.controller();
  const std::optional<UserAccount>& user = controller.currentUser();
  // The user's id is copied into the command, and with no user an empty optional is passed, which
  // goldCorrectionReversalCommand turns into the local operator. The clock is read once, here.
  const GoldTransactionCorrectionReversalCommand command = goldCorrectionReversalCommand(
      path, user ? std::optional<QString>(user->id) : std::nullopt, Clock::now());
  try {
    // The command only feeds the read model for display; the dialog that opens has no button but
    // the one that closes it.
    auto* dialog = new GoldTransactionCorrectionReversalDialog(
        controller.buildGoldTransactionCorrectionReversalPath(command, entry));
    hostGoldDialogOver(over, dialog);
    return dialog;
  } catch (const std::exception& error) {
    showFailure(over, error);
    return nullptr;
  }
}

}  // namespace velmorant
