/*
 * Sets up a list window for ticking computers on top of a shared filter form: the base receives
 * the title, size and settings path, then the caller's owner model and one icon for every row.
 */
#include "restore/ui/FrmRestorePcFilter.h"

#include "foundation/ui/MyIcon.h"

#include <QHeaderView>
#include <QTreeView>

namespace vm {

namespace {

constexpr int ClientWidth = 410;
constexpr int ClientHeight = 330;

} // namespace

TfrmRestorePcFilter::TfrmRestorePcFilter(TRestorePcFilterInfo &PcFilter, QWidget *parent,
                                         std::string Path)
    : TFrmPcFilter(FormName, Caption, QSize(ClientWidth, ClientHeight), std::move(Path), parent),
      PcFilter(PcFilter) {
  TMyIcon &icons = TMyIcon::Global();
  // Every computer shows the network computer icon.
  Build(PcFilter, [&icons](int) { return icons.getIcon(icons.getOwnIcon(TOwnIcon::NetworkPc)); });
  // A stretched last section would ignore a width set by hand.
  vstGroupPc->header()->setStretchLastSection(false);
  vstGroupPc->header()->resizeSection(0, NameColumnWidth);
}

} // namespace vm
