/*
 * Shares out a tree's width: visible columns not listed keep their size, and the listed ones get
 * their least width plus a part of what the viewport has left. Fit works this out again when the
 * viewport or a section is resized or the column count changes. The filler is a child of the view,
 * which is how a second Install finds it.
 */
#include "foundation/ui/FillColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace vm {

TFillColumns::TFillColumns(QTreeView *view, std::vector<TColumn> columns)
    : QObject(view), View(view), Viewport(view->viewport()), Columns(std::move(columns)) {}

void TFillColumns::Install(QTreeView *view, std::vector<TColumn> columns) {
  QHeaderView *header = view->header();
  header->setStretchLastSection(false);
  // A view given new contents keeps its one filler.
  for (QObject *child : view->children())
    if (auto *fill = dynamic_cast<TFillColumns *>(child)) {
      // The event filter and connections of the first Install stay in use; only the columns are
      // replaced.
      fill->Columns = std::move(columns);
      fill->Fit();
      return;
    }
  auto *fill = new TFillColumns(view, std::move(columns));
  fill->Viewport->installEventFilter(fill);
  // Another column that changes its width changes what is left.
  connect(header, &QHeaderView::sectionResized, fill, [fill] { fill->Fit(); });
  connect(header, &QHeaderView::sectionCountChanged, fill, [fill] { fill->Fit(); });
  fill->Fit();
}

bool TFillColumns::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize && watched == Viewport)
    Fit();
  return false;
}

void TFillColumns::Fit() {
  // Each resizeSection below emits sectionResized, which calls Fit again; the flag stops that
  // recursion.
  if (IsFitting)
    return;
  QHeaderView *header = View->header();
  int others = 0, least = 0;
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column))
      continue;
    const bool isFilling = std::any_of(Columns.begin(), Columns.end(),
                                       [column](const TColumn &c) { return c.first == column; });
    if (!isFilling)
      others += header->sectionSize(column);
  }
  for (const auto &[column, width] : Columns)
    if (column < header->count() && !header->isSectionHidden(column))
      least += width;
  // With no listed column visible there is nothing to size, and the division by least below needs
  // it above zero.
  if (least <= 0)
    return;
  const int spare = std::max(0, Viewport->width() - others - least);
  IsFitting = true;
  int given = 0;
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    // In a viewport 500 wide with 100 taken by others and least widths 100 and 200, spare is 100:
    // the shares are 33 and 67, the widths 133 and 267.
    const auto &[column, width] = Columns[i];
    if (column >= header->count() || header->isSectionHidden(column))
      continue;
    // The last one takes what rounding left.
    const int share = i + 1 == Columns.size() ? spare - given
                                               : static_cast<int>(static_cast<long long>(spare) *
                                                                  width / least);
    given += share;
    header->resizeSection(column, width + share);
  }
  IsFitting = false;
}

} // namespace vm
