/*
 * Builds two windows over view models that live elsewhere: the network status window with its two
 * pages, and a smaller one with a title above a list of computers. Adapters turn the view models
 * into Qt models with icons, so the tree views get their rows without further code here. The
 * status window adds an explanation panel that follows the current row of its second list, and
 * expands rows when the view model asks. The view models must outlive the windows.
 */
#include "network/ui/FrmNetworkStatus.h"

#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "network/ui/NetworkStatusIcons.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 420;
constexpr int HintHeight = 60;
constexpr int ErrorPageCount = 4;

QTreeView *NewView(QWidget *Parent, const char *Name, TViewModelAdapter &Model) {
  auto *view = new QTreeView(Parent);
  view->setObjectName(Name);
  // The view does not own the model, so the adapter has to be kept by the window. Callers rely on
  // the model being set here: they go on to size columns and use the selection model, which
  // setModel creates.
  view->setModel(&Model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  // Spares the view from measuring each row, but holds only while all rows are equally high.
  view->setUniformRowHeights(true);
  return view;
}

// Texts from the network (names, addresses, error texts) are shown as
// they are, never as markup.
QLabel *PlainLabel(const QString &Text, QWidget *Parent) {
  auto *label = new QLabel(Text, Parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

} // namespace

TfrmNeworkStatus::TfrmNeworkStatus(TNetworkStatusWindowInfo &Views, QWidget *parent)
    : QWidget(parent, Qt::Window), Views(Views) {
  setObjectName(FormName);
  setWindowTitle(Caption);
  resize(ClientWidth, ClientHeight);

  ComputerAdapter = std::make_unique<TViewModelAdapter>(Views.VstNetworkStatus);
  ComputerAdapter->SetIconSource(NetworkStatusIcons::getSource(TNetworkImageList::Computers));
  MyStatusAdapter = std::make_unique<TViewModelAdapter>(Views.LvMyNetworkStatus);
  MyStatusAdapter->SetIconSource(NetworkStatusIcons::getSource(TNetworkImageList::MyStatus));

  PcMain = new QTabWidget(this);
  PcMain->setObjectName("PcMain");
  tsNetworkConn = new QWidget;
  tsNetworkConn->setObjectName("tsNetworkConn");
  PcMain->addTab(tsNetworkConn, "Network Connections");
  vstNetworkStatus = NewView(tsNetworkConn, "vstNetworkStatus", *ComputerAdapter);
  int column = 0;
  // Widths of columns 0 to 4, together 490 of the window's 640 pixels.
  for (int width : {150, 110, 60, 70, 100})
    vstNetworkStatus->header()->resizeSection(column++, width);
  (new QVBoxLayout(tsNetworkConn))->addWidget(vstNetworkStatus);

  tsMyPcConn = new QWidget;
  tsMyPcConn->setObjectName("tsMyPcConn");
  PcMain->addTab(tsMyPcConn, "My Computer Status");
  LvMyNetworkStatus = NewView(tsMyPcConn, "LvMyNetworkStatus", *MyStatusAdapter);
  LvMyNetworkStatus->setRootIsDecorated(false);
  LvMyNetworkStatus->header()->resizeSection(0, 200);
  plHint = new QWidget(tsMyPcConn);
  plHint->setObjectName("plHint");
  plHint->setFixedHeight(HintHeight);
  PcErrorMsg = new QStackedWidget(plHint);
  PcErrorMsg->setObjectName("PcErrorMsg");
  // Page n holds the text for number n, so the result of getErrorPage serves directly as the index
  // into the stack.
  for (int page = 0; page < ErrorPageCount; ++page)
    PcErrorMsg->addWidget(PlainLabel(TNetworkStatusWindowInfo::getErrorText(page), PcErrorMsg));
  (new QVBoxLayout(plHint))->addWidget(PcErrorMsg);
  plHint->hide();
  auto *myLayout = new QVBoxLayout(tsMyPcConn);
  myLayout->addWidget(LvMyNetworkStatus);
  myLayout->addWidget(plHint);

  (new QVBoxLayout(this))->addWidget(PcMain);

  // Tied to the present selection model: setting another model on the view would replace it, and
  // this connection would no longer follow the list.
  connect(LvMyNetworkStatus->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { LvMyNetworkStatusChange(); });
  // A row whose status changed may now have, or no longer have, an
  // explanation.
  connect(MyStatusAdapter.get(), &QAbstractItemModel::dataChanged, this,
          [this] { LvMyNetworkStatusChange(); });
  // Views has a single OnExpand, so a second window over the same Views would take it from the
  // first. The index must come from ComputerAdapter, the model this view shows.
  Views.OnExpand = [this](const TViewNode *Row) {
    vstNetworkStatus->expand(ComputerAdapter->IndexOf(Row));
  };
  FormUtil::BindEseClose(this);
}

// The callback captures this; if it stayed set, the next expand would call into a destroyed
// window.
TfrmNeworkStatus::~TfrmNeworkStatus() { Views.OnExpand = nullptr; }

void TfrmNeworkStatus::showEvent(QShowEvent *event) {
  // Starts on the connections page at each show, whichever page was in front before.
  PcMain->setCurrentWidget(tsNetworkConn);
  QWidget::showEvent(event);
}

// Runs when another row becomes current and when data in any row changes. It works out the panel
// afresh each time, so it need not know which of the two happened.
void TfrmNeworkStatus::LvMyNetworkStatusChange() {
  const QModelIndex current = LvMyNetworkStatus->currentIndex();
  const int page = current.isValid() ? Views.getErrorPage(current.row()) : -1;
  // With pages 0 to 3, a result of 2 shows the third text, while -1 or 4 hides the panel. Having
  // no current row counts as -1.
  if (page < 0 || page >= PcErrorMsg->count()) {
    plHint->hide();
    return;
  }
  PcErrorMsg->setCurrentIndex(page);
  plHint->show();
}

TfrmEditonNotMatch::TfrmEditonNotMatch(TViewTree<TConnEditonData> &LvComputerView, QWidget *parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(FormName);
  setWindowTitle("Vaultmoor");
  resize(420, 260);
  Adapter = std::make_unique<TViewModelAdapter>(LvComputerView);
  Adapter->SetIconSource(NetworkStatusIcons::getSource(TNetworkImageList::EditionList));
  lbTitle = PlainLabel(NetworkBoardText::NewEditionTitle, this);
  lbTitle->setObjectName("lbTitle");
  lvComputer = NewView(this, "lvComputer", *Adapter);
  // The rows are shown as a flat list, so no space is kept for expand arrows.
  lvComputer->setRootIsDecorated(false);
  lvComputer->header()->resizeSection(0, 160);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lbTitle);
  layout->addWidget(lvComputer);
  FormUtil::BindEseClose(this);
}

// Defined where TViewModelAdapter is a complete type, as destroying Adapter needs. The constructor
// sets no callback in the view model, so there is none to clear.
TfrmEditonNotMatch::~TfrmEditonNotMatch() = default;

} // namespace vm
