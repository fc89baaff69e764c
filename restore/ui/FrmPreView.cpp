/*
 * Displays a preview model in a tool window: pictures, text, documents, sheets, archive listings
 * and key-value lists, one page at a time. The model, Views, holds all contents and state; it
 * reports a changed part through PreviewChanged, and the window then reads that part back from
 * Views and refills the matching control. In the other direction, searches, the progress timer and
 * the opening and closing of the window are passed to Views. The controls have to exist before the
 * window registers as the model's pane, and the destructor unregisters it before anything is torn
 * down. Picture and icon bytes are decoded here, under size limits.
 */
#include "restore/ui/FrmPreView.h"

#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "foundation/Utf16.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "restore/RestorePreviewApi.h"
#include "restore/preview/PreviewProducers.h"
#include "restore/ui/FrmUserConfirm.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace vm {

namespace {

QString Qs(const std::string &Text) { return QString::fromStdString(Text); }

// The default progress timer, used when the constructor is given none. It is single-shot, so one
// Start leads to at most one call of Fired. The lambda may hold this because the connection ends
// with Timer, which is a member of the same object.
class TQtProgressTimer final : public TPreviewProgressTimer {
public:
  TQtProgressTimer() {
    Timer.setSingleShot(true);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      if (Fired)
        Fired();
    });
  }
  void SetFired(std::function<void()> Fired) override { this->Fired = std::move(Fired); }
  void Start(int DelayMs) override { Timer.start(DelayMs); }
  void Stop() override { Timer.stop(); }
  bool IsActive() const override { return Timer.isActive(); }

private:
  QTimer Timer;
  std::function<void()> Fired;
};

QLabel *NewPlainLabel(const QString &Text, QWidget *parent) {
  auto *label = new QLabel(Text, parent);
  // By default a QLabel guesses whether its text is rich text; with plain text forced, a message
  // holding something like <b> appears exactly as written.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel *NewInfoImage(QWidget *parent) {
  auto *image = new QLabel(parent);
  image->setPixmap(
      parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
  return image;
}

QTreeWidget *NewListView(QWidget *parent, const char *Name) {
  auto *list = new QTreeWidget(parent);
  list->setObjectName(Name);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets Qt measure one row instead of every row, which matters for long lists. It holds only
  // while all rows have the same height, so don't add multi-line cells.
  list->setUniformRowHeights(true);
  return list;
}

QPlainTextEdit *NewMemo(QWidget *parent, const char *Name) {
  auto *memo = new QPlainTextEdit(parent);
  memo->setObjectName(Name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

} // namespace

// ---- picture box --------------------------------------------------------------------

TPreviewPictureBox::TPreviewPictureBox(QWidget *parent) : QWidget(parent) {
  setObjectName("ilPicture");
}

// A null image is allowed and empties the box; update only schedules the painting.
void TPreviewPictureBox::SetImage(QImage Image) {
  this->Image = std::move(Image);
  update();
}

void TPreviewPictureBox::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // The white ground is painted first, so it fills the box without an image, the margins around a
  // smaller one and the transparent parts of a picture.
  painter.fillRect(rect(), Qt::white);
  if (Image.isNull())
    return;
  const TPreviewRect place =
      MyPictureUtil::FindPreviewPoint(Image.width(), Image.height(), width(), height(), true);
  // A box squeezed to nothing, or a very thin picture, can leave no area to draw into.
  if (place.Width <= 0 || place.Height <= 0)
    return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(place.Left, place.Top, place.Width, place.Height), Image);
}

// ---- the window ---------------------------------------------------------------------

TfrmPreView::TfrmPreView(TRestorePreviewViews &Views, std::string IniPath,
                         std::unique_ptr<TPreviewProgressTimer> Timer, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Views(Views), IniPath(IniPath.empty() ? MyIniFile::getIniFilePath() : std::move(IniPath)),
      Timer(Timer ? std::move(Timer) : std::make_unique<TQtProgressTimer>()) {
  // The constructor's parameters hide members of the same name, and IniPath and Timer may already
  // have been moved from. That is why the body reaches these members through this->.
  setObjectName(FormName);
  BuildControls();
  this->Timer->SetFired([this] { this->Views.ProgressTimerFired(); });
  Views.LoadSearchHistory(TMyIniFile(this->IniPath));
  // Registered only now, because a notification uses the control pointers that BuildControls sets.
  // The three calls after it bring the window up to what the model already holds; the history was
  // loaded above so that ShowSearch can list it.
  Views.SetPane(this);
  ShowTitle();
  ShowPage();
  ShowSearch();
}

TfrmPreView::~TfrmPreView() {
  // Unregistering comes first so that the model no longer calls into a window being destroyed. The
  // timer is stopped for the same reason: its callback uses this window.
  Views.SetPane(nullptr);
  Timer->Stop();
  Views.SaveSearchHistory(IniPath);
}

void TfrmPreView::BuildControls() {
  resize(ClientWidth, ClientHeight);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->setSpacing(0);

  plPreviewTitle = new QFrame(this);
  plPreviewTitle->setObjectName("plPreviewTitle");
  plPreviewTitle->setFixedHeight(47);
  auto *titleColumn = new QVBoxLayout(plPreviewTitle);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(0);
  auto *title = new QHBoxLayout();
  title->setContentsMargins(4, 4, 4, 4);
  titleColumn->addLayout(title, 1);
  auto *titleLine = new QFrame(plPreviewTitle);
  titleLine->setFrameShape(QFrame::HLine);
  titleLine->setFrameShadow(QFrame::Sunken);
  titleColumn->addWidget(titleLine);
  ImgPreview = new QLabel(plPreviewTitle);
  ImgPreview->setObjectName("ImgPreview");
  ImgPreview->setFixedSize(32, 32);
  edtPreviewPath = new QLineEdit(plPreviewTitle);
  edtPreviewPath->setObjectName("edtPreviewPath");
  edtPreviewPath->setReadOnly(true);
  title->addWidget(ImgPreview);
  title->addWidget(edtPreviewPath, 1);
  layout->addWidget(plPreviewTitle);

  auto *plCenter = new QWidget(this);
  plCenter->setObjectName("plCenter");
  auto *center = new QVBoxLayout(plCenter);
  center->setContentsMargins(0, 5, 0, 5);
  PcMain = new QStackedWidget(plCenter);
  PcMain->setObjectName("PcMain");
  center->addWidget(PcMain);
  layout->addWidget(plCenter, 1);

  ilPicture = new TPreviewPictureBox(PcMain);
  reDoc = NewMemo(PcMain, "reDoc");
  LvExcel = NewListView(PcMain, "LvExcel");
  LvExcel->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LvExcel->setColumnCount(0);
  LvZip = NewListView(PcMain, "LvZip");
  LvZip->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  LvZip->setHeaderLabels({"File Name", "File Size", "File Date"});
  LvZip->setColumnWidth(0, 240);
  LvZip->setColumnWidth(1, 100);
  LvZip->setColumnWidth(2, 100);
  veExe = NewValueList(PcMain, "veExe");
  veMusic = NewValueList(PcMain, "veMusic");

  // Pages is indexed by the enum's value, and PageWidget looks pages up the same way. A new
  // TPreviewPage value needs its widget entered here and its case in PartOfPage.
  Pages[static_cast<int>(TPreviewPage::Picture)] = ilPicture;
  Pages[static_cast<int>(TPreviewPage::Text)] = BuildTextPage();
  Pages[static_cast<int>(TPreviewPage::Doc)] = reDoc;
  Pages[static_cast<int>(TPreviewPage::Excel)] = LvExcel;
  Pages[static_cast<int>(TPreviewPage::Zip)] = LvZip;
  Pages[static_cast<int>(TPreviewPage::Exe)] = veExe;
  Pages[static_cast<int>(TPreviewPage::Music)] = veMusic;
  for (QWidget *page : Pages)
    PcMain->addWidget(page);

  pbPreview = new QProgressBar(this);
  pbPreview->setObjectName("pbPreview");
  pbPreview->setFixedHeight(16);
  pbPreview->setTextVisible(false);
  // An explicit hide is remembered by Qt, so showing the window later doesn't bring the bar up
  // with it; ShowProgress decides that. The same goes for the status panel and the not-found
  // panel.
  pbPreview->hide();
  layout->addWidget(pbPreview);

  plStatus = new QFrame(this);
  plStatus->setObjectName("plStatus");
  auto *status = new QHBoxLayout(plStatus);
  status->setContentsMargins(4, 2, 4, 2);
  status->addWidget(NewInfoImage(plStatus));
  lbStatus = NewPlainLabel("Share Directory is loading...", plStatus);
  lbStatus->setObjectName("lbStatus");
  status->addWidget(lbStatus, 1);
  plStatus->hide();
  layout->addWidget(plStatus);

  // Every key reaches the window first.
  installEventFilter(this);
  // Has to stay at the end: findChildren returns the widgets that exist at this moment, at every
  // depth, including inner ones such as the combo box's line edit. A control created later would
  // not have its keys filtered.
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
}

QWidget *TfrmPreView::BuildTextPage() {
  auto *page = new QWidget(PcMain);
  page->setObjectName("tsText");
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  auto *plSearch = new QWidget(page);
  plSearch->setObjectName("plSearch");
  auto *search = new QHBoxLayout(plSearch);
  search->setContentsMargins(0, 0, 0, 0);
  search->addWidget(NewPlainLabel("Search: ", plSearch));
  cbbSearchName = new QComboBox(plSearch);
  cbbSearchName->setObjectName("cbbSearchName");
  cbbSearchName->setEditable(true);
  // Without this, Enter would add the typed text to the list by itself. The entries come from the
  // model's history alone, through ShowSearch.
  cbbSearchName->setInsertPolicy(QComboBox::NoInsert);
  search->addWidget(cbbSearchName, 1);
  btnNext = new QPushButton("Next", plSearch);
  btnNext->setObjectName("btnNext");
  connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
  search->addWidget(btnNext);
  layout->addWidget(plSearch);

  plSearchNotFind = new QFrame(page);
  plSearchNotFind->setObjectName("plSearchNotFind");
  auto *notFound = new QHBoxLayout(plSearchNotFind);
  notFound->setContentsMargins(0, 0, 0, 0);
  notFound->addWidget(NewInfoImage(plSearchNotFind));
  notFound->addWidget(NewPlainLabel(NotFoundText, plSearchNotFind), 1);
  plSearchNotFind->hide();
  layout->addWidget(plSearchNotFind);

  mmoPreview = NewMemo(page, "mmoPreview");
  layout->addWidget(mmoPreview, 1);
  return page;
}

QTableWidget *TfrmPreView::NewValueList(QWidget *parent, const char *Name) {
  auto *list = new QTableWidget(0, 2, parent);
  list->setObjectName(Name);
  list->setHorizontalHeaderLabels({"Key", "Value"});
  list->verticalHeader()->hide();
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  list->setColumnWidth(0, 100);
  return list;
}

// Text leaves the switch and shares the final return with values outside the enum. There is no
// default case, so a compiler can warn when a new page isn't handled.
TPreviewPart TfrmPreView::PartOfPage(TPreviewPage Page) {
  switch (Page) {
  case TPreviewPage::Picture:
    return TPreviewPart::Picture;
  case TPreviewPage::Doc:
    return TPreviewPart::Doc;
  case TPreviewPage::Excel:
    return TPreviewPart::Excel;
  case TPreviewPage::Zip:
    return TPreviewPart::Zip;
  case TPreviewPage::Exe:
    return TPreviewPart::Exe;
  case TPreviewPage::Music:
    return TPreviewPart::Music;
  case TPreviewPage::Text:
    break;
  }
  return TPreviewPart::Text;
}

QWidget *TfrmPreView::PageWidget(TPreviewPage Page) const {
  return Pages[static_cast<int>(Page)];
}

// Returns a null image for empty, oversized or undecodable data, which the picture box shows as an
// empty page.
QImage TfrmPreView::DecodeImage(const std::string &Stream) {
  if (Stream.empty() || Stream.size() > kPreviewPictureReceiveLimit)
    return {};
  // The buffer reads from bytes and the reader from the buffer, so both must be declared before
  // the reader and outlive it.
  QByteArray bytes(Stream.data(), static_cast<qsizetype>(Stream.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A reader that cannot tell the size first is held by its allocation
  // limit.
  QImageReader::setAllocationLimit(static_cast<int>(kPreviewDecodeLimit / (1024 * 1024)));
  const QSize size = reader.size();
  // Estimates four bytes a pixel before anything is decoded. The cast to 64 bits matters: 30000 x
  // 30000 x 4 is 3,600,000,000, which overflows a 32-bit int. A format that gives no size
  // beforehand skips this test and goes on to read.
  if (size.isValid() &&
      static_cast<int64_t>(size.width()) * size.height() * 4 > kPreviewDecodeLimit)
    return {};
  QImage image;
  if (!reader.read(&image))
    return {};
  return image;
}

QImage TfrmPreView::DecodeIcon(const std::string &Stream) {
  if (Stream.empty() || Stream.size() > kPreviewPictureReceiveLimit)
    return {};
  QByteArray bytes(Stream.data(), static_cast<qsizetype>(Stream.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // This Qt setting is static, so it applies to every QImageReader in the process. It counts in
  // megabytes and the division rounds down; a result of 0 would switch the limit off, so
  // kPreviewDecodeLimit must not fall below one megabyte.
  QImageReader::setAllocationLimit(static_cast<int>(kPreviewDecodeLimit / (1024 * 1024)));
  // An icon file holds several sizes: the one nearest the title's 32
  // pixels, a larger one before a smaller.
  const auto distance = [](const QImage &Image) {
    // Missing pixels count double: a width of 32 scores 0, 48 scores 16 and 16 scores 32. Widths
    // 24 and 48 both score 16, and then the one read first is kept, because the comparison below
    // is strict.
    const int side = Image.width();
    return side >= 32 ? side - 32 : (32 - side) * 2;
  };
  QImage best;
  // A reader may report 0 when it can't tell the number of images; the lower bound still gives the
  // first one a try. The upper bound caps the work for a file that claims very many.
  const int count = std::clamp(reader.imageCount(), 1, kPreviewIconImagesLooked);
  for (int i = 0; i < count; ++i) {
    // The reader already stands at the first image, so no jump is made for it, and a format that
    // can't jump still yields that one.
    if (i > 0 && !reader.jumpToImage(i))
      break;
    const QSize size = reader.size();
    // Only this image is passed over; a smaller one later in the file can still be chosen.
    if (size.isValid() &&
        static_cast<int64_t>(size.width()) * size.height() * 4 > kPreviewDecodeLimit)
      continue;
    QImage image;
    if (reader.read(&image) && (best.isNull() || distance(image) < distance(best)))
      best = std::move(image);
  }
  return best;
}

// ---- TRestorePreviewWindow ----------------------------------------------------------

uint64_t TfrmPreView::SetPreviewFile(const std::string &FilePath) {
  return Views.SetPreviewFile(FilePath);
}

void TfrmPreView::SetIniPosition(const TWindowRect &Rect, TWindowHandle Owner) {
  // find knows only widgets of this process; any other handle gives null, and the window is then
  // placed without an owner.
  QWidget *owner = Owner ? QWidget::find(static_cast<WId>(Owner)) : nullptr;
  StandBy(owner ? owner->window() : nullptr);
  // Rect describes the outer frame, while resize sets the inside without borders and title. With a
  // frame adding 16 by 39 pixels, a Rect of 600 x 400 leads to resize(584, 361). A Rect no larger
  // than the frame itself leaves the size as it was.
  const QRect frame = frameGeometry();
  const int extraWidth = frame.width() - width();
  const int extraHeight = frame.height() - height();
  if (Rect.Width > extraWidth && Rect.Height > extraHeight)
    resize(Rect.Width - extraWidth, Rect.Height - extraHeight);
  // The owner's screen goes first, then the one holding the top left corner of Rect, then the
  // primary screen for a corner that lies on none.
  QScreen *screen = owner ? owner->screen() : QGuiApplication::screenAt({Rect.Left, Rect.Top});
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  TWindowRect place = Rect;
  if (screen) {
    const QRect area = screen->availableGeometry();
    // Passes the size the window really has now, not that of Rect, since the resize may have been
    // skipped or held back by the minimum size.
    place = RestoreExplorerPlacement::KeepInside(
        {area.left(), area.top(), area.width(), area.height()},
        {Rect.Left, Rect.Top, width() + extraWidth, height() + extraHeight});
  }
  move(place.Left, place.Top);
  Show();
}

void TfrmPreView::StandBy(QWidget *Owner) {
  // The window belongs to the one it stands beside: the window system
  // keeps it above that one, and a window that stays on top takes it
  // along. (Not a Qt parent: the window outlives every owner.)
  const bool isOnTop = Owner && Owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // Changing this flag on a visible window would hide it, and hideEvent would report that as a
  // close. An open window therefore keeps the flag it has.
  if (!isVisible() && windowFlags().testFlag(Qt::WindowStaysOnTopHint) != isOnTop)
    setWindowFlag(Qt::WindowStaysOnTopHint, isOnTop);
  // Forces the native window into being, as windowHandle may return null before that. It follows
  // the flag change, which can recreate the native window. Without an owner the transient parent
  // is cleared, so no former owner stays attached.
  winId();
  if (QWindow *window = windowHandle())
    window->setTransientParent(Owner ? Owner->windowHandle() : nullptr);
}

void TfrmPreView::Show() {
  // show does nothing for a window that is already visible, so raising and activating are needed
  // to bring it to the front.
  show();
  raise();
  activateWindow();
}

void TfrmPreView::Close() { close(); }

void TfrmPreView::SetClosedNotice(std::function<void()> Notice) {
  ClosedNotice = std::move(Notice);
}

void TfrmPreView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  Views.SetOpen(true);
}

void TfrmPreView::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  Closed();
}

void TfrmPreView::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Minimised by the window system it is still open; hidden in any other
  // way it is closed, and its owner's buttons say so.
  if (!event->spontaneous())
    Closed();
}

// Reached from closeEvent and again from the hideEvent that closing causes. Reading the open state
// before resetting it makes the notice go out once for each opening. The model is already marked
// closed when the notice runs, so its receiver sees the new state.
void TfrmPreView::Closed() {
  const bool wasOpen = Views.getIsOpen();
  Views.SetOpen(false);
  if (wasOpen && ClosedNotice)
    ClosedNotice();
}

bool TfrmPreView::eventFilter(QObject *watched, QEvent *event) {
  // Returning true swallows a key; whatever is passed on reaches the control as usual.
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent *>(event)->key();
  if (key == Qt::Key_Escape) {
    close();
    return true;
  }
  // The combo box and its inner line edit are separate objects, so both are compared. Enter in
  // other controls, such as the archive list, keeps its normal meaning.
  const bool isSearchControl = watched == cbbSearchName || watched == mmoPreview ||
                               watched == cbbSearchName->lineEdit();
  if (isSearchControl && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    btnNextClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- search -------------------------------------------------------------------------

void TfrmPreView::btnNextClick() {
  try {
    const std::string &text = Views.getText();
    const QTextCursor cursor = mmoPreview->textCursor();
    // The editor counts UTF-16 units while the model's text is searched in UTF-8 bytes. In "né x"
    // the x is at unit 3 but at byte 4, since é takes two bytes. A position beyond the text
    // becomes its end. The conversion relies on the memo holding the model's text unit for unit.
    const auto toBytes = [&text](int Units) {
      const size_t bytes = MyUtf16::getByteLengthOfUnits(text, static_cast<size_t>(Units));
      return bytes == std::string::npos ? text.size() : bytes;
    };
    const size_t start = toBytes(cursor.selectionStart());
    // Keeps end - start from wrapping round to a huge value, as both are unsigned.
    const size_t end = std::max(start, toBytes(cursor.selectionEnd()));
    const std::optional<TPreviewTextRange> found =
        Views.SearchNext(cbbSearchName->currentText().toStdString(), {start, end - start});
    if (!found)
      return;
    const std::string_view shown(text);
    // The way back, from bytes to units: the prefix before the match is counted for its position,
    // the match itself for its length. In "né x" a match at byte 4 is selected at unit 3.
    const auto first = static_cast<int>(MyUtf16::getUnitCount(shown.substr(0, found->Start)));
    const auto length =
        static_cast<int>(MyUtf16::getUnitCount(shown.substr(found->Start, found->Length)));
    QTextCursor select = mmoPreview->textCursor();
    // The first call places anchor and caret together, the second moves only the caret, which
    // selects the match. The next search starts from this selection.
    select.setPosition(first);
    select.setPosition(first + length, QTextCursor::KeepAnchor);
    mmoPreview->setTextCursor(select);
    // With the focus in the memo, another Enter is caught by eventFilter and goes on to the next
    // match.
    FormUtil::SetFocuse(mmoPreview);
  } catch (const std::exception &) {
    // A search that fails changes nothing.
  }
}

// ---- showing the model --------------------------------------------------------------

void TfrmPreView::PreviewChanged(TPreviewPart Part) {
  // Called by the model and also by ShowPage. Notifications carry no data, so each case reads the
  // current contents from Views, and repeating one is harmless. Open needs nothing drawn.
  switch (Part) {
  case TPreviewPart::Title:
    ShowTitle();
    break;
  case TPreviewPart::Page:
    ShowPage();
    break;
  case TPreviewPart::Picture:
    ilPicture->SetImage(DecodeImage(Views.getPictureStream()));
    break;
  case TPreviewPart::Text:
    // setPlainText also puts the caret back at the start, so the first search in a new text begins
    // at its top.
    mmoPreview->setPlainText(Qs(Views.getText()));
    break;
  case TPreviewPart::Doc:
    reDoc->setPlainText(Qs(Views.getDocText()));
    break;
  case TPreviewPart::Excel:
    ShowSheet();
    break;
  case TPreviewPart::Zip:
    ShowZip();
    break;
  case TPreviewPart::Exe:
    ShowValueLines(veExe, Views.getExeLines());
    break;
  case TPreviewPart::Music:
    ShowValueLines(veMusic, Views.getMusicLines());
    break;
  case TPreviewPart::Progress:
    ShowProgress();
    break;
  case TPreviewPart::Status:
    ShowStatus();
    break;
  case TPreviewPart::Search:
    ShowSearch();
    break;
  case TPreviewPart::Open:
    break;
  }
}

void TfrmPreView::ShowTitle() {
  setWindowTitle(Qs(Views.getCaption()));
  edtPreviewPath->setText(Qs(Views.getFilePath()));
  // Shows the beginning of a path too long for the field instead of its end.
  edtPreviewPath->setCursorPosition(0);
  if (Views.getFilePath().empty())
    return;
  // An icon stream from the model is preferred; without one the icon is found from the path. When
  // the path is empty or the stream can't be decoded, the label keeps the picture it has.
  if (Views.getIconStream().empty()) {
    TMyIcon::Global().Set32Icon(ImgPreview, Views.getFilePath());
    return;
  }
  const QImage icon = DecodeIcon(Views.getIconStream());
  if (icon.isNull())
    return;
  QPixmap pixmap(32, 32);
  // The panel's own colour goes underneath, so transparent parts of the icon blend with the title.
  pixmap.fill(plPreviewTitle->palette().color(QPalette::Window));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, 32, 32), icon);
  // Painting must be finished before the label takes the pixmap, as a pixmap shouldn't be copied
  // while a painter is active on it.
  painter.end();
  ImgPreview->setPixmap(pixmap);
}

// Filling goes through PreviewChanged, so a page is filled here in the same way as by a later
// notification for its part.
void TfrmPreView::ShowPage() {
  PcMain->setCurrentWidget(PageWidget(Views.getPage()));
  // The model emptied the page's contents: showing them clears the page.
  PreviewChanged(PartOfPage(Views.getPage()));
}

void TfrmPreView::ShowSheet() {
  const TPreviewSheet &sheet = Views.getSheet();
  LvExcel->clear();
  LvExcel->setColumnCount(sheet.ColumnCount);
  LvExcel->header()->setVisible(sheet.ColumnCount > 0);
  // A sheet without columns ends here as an empty list with a hidden header, which also keeps the
  // division below from dividing by zero.
  if (sheet.ColumnCount < 1)
    return;
  QStringList captions;
  for (int i = 1; i <= sheet.ColumnCount; ++i)
    captions << QString("Column %1").arg(i);
  LvExcel->setHeaderLabels(captions);
  // Shares the width evenly, less 20 pixels: 620 wide with 4 columns gives 150 each. With 400
  // columns in 320 pixels the division yields 0, and the minimum of 1 applies.
  const int columnWidth = std::max(1, (LvExcel->width() - 20) / sheet.ColumnCount);
  for (int i = 0; i < sheet.ColumnCount; ++i)
    LvExcel->setColumnWidth(i, columnWidth);
  QList<QTreeWidgetItem *> items;
  items.reserve(static_cast<qsizetype>(sheet.Rows.size()));
  for (const auto &row : sheet.Rows) {
    auto *item = new QTreeWidgetItem();
    for (size_t i = 0; i < row.size(); ++i)
      item->setText(static_cast<int>(i), Qs(row[i]));
    items << item;
  }
  // The rows are added in one call, so the view updates once rather than for each row, and the
  // widget takes ownership of the items.
  LvExcel->addTopLevelItems(items);
}

void TfrmPreView::ShowZip() {
  LvZip->clear();
  TMyIcon &icons = TMyIcon::Global();
  QList<QTreeWidgetItem *> items;
  for (const TPreviewZipEntry &entry : Views.getZipEntries()) {
    auto *item = new QTreeWidgetItem();
    const bool isFolder = entry.ShowsAsFolder();
    item->setText(0, Qs(entry.Name));
    item->setIcon(0, icons.getIcon(isFolder ? icons.getOwnIcon(TOwnIcon::Folder)
                                            : icons.getIconByFileExt(entry.Name)));
    // Folders get a blank size; for files the icon is chosen by the extension of the entry's name.
    item->setText(1, isFolder ? QString() : Qs(MySize::getFileSizeStr(entry.Size)));
    item->setText(2, Qs(TfrmUserConfirm::LocaleTimeText(entry.FileTime)));
    items << item;
  }
  LvZip->addTopLevelItems(items);
}

void TfrmPreView::ShowValueLines(QTableWidget *List, const std::vector<TPreviewValueLine> &Lines) {
  // The tables are reused for each file: shrinking the row count deletes surplus rows with their
  // items, and setItem owns the new item and deletes the one it replaces. No lines at all leaves
  // an empty table.
  List->setRowCount(static_cast<int>(Lines.size()));
  for (size_t i = 0; i < Lines.size(); ++i) {
    List->setItem(static_cast<int>(i), 0, new QTableWidgetItem(Qs(Lines[i].Key)));
    List->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Qs(Lines[i].Value)));
  }
}

void TfrmPreView::ShowProgress() {
  // A timer already running is left alone; restarting it at each notification would push the delay
  // back again and again, and the bar might not appear while changes keep coming.
  if (!Views.IsProgressTimerEnabled())
    Timer->Stop();
  else if (!Timer->IsActive())
    Timer->Start(kPreviewProgressDelayMs);
  const bool isShown = Views.IsProgressShown();
  // Marquee while shown, the normal style once hidden.
  pbPreview->setRange(0, isShown ? 0 : 100);
  pbPreview->setVisible(isShown);
}

void TfrmPreView::ShowStatus() {
  lbStatus->setText(Qs(Views.getStatusText()));
  plStatus->setVisible(Views.IsStatusShown());
}

void TfrmPreView::ShowSearch() {
  plSearchNotFind->setVisible(Views.IsSearchNotFoundShown());
  QStringList history;
  for (const std::string &text : Views.getSearchHistory())
    history << Qs(text);
  QStringList listed;
  for (int i = 0; i < cbbSearchName->count(); ++i)
    listed << cbbSearchName->itemText(i);
  // An unchanged list isn't rebuilt, so the caret and selection in the search field survive
  // notifications that concern only the not-found panel.
  if (listed == history)
    return;
  // Clearing and refilling the combo box also changes its edit text, so what the user typed is
  // saved first and put back last.
  const QString typed = cbbSearchName->currentText();
  cbbSearchName->clear();
  cbbSearchName->addItems(history);
  cbbSearchName->setEditText(typed);
}

} // namespace vm
