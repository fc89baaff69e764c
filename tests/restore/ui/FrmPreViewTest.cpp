// "Preview" driven as a user drives it: the page of each kind filled by the
// preview answers, the picture on white, the progress bar only after its
// delay, Escape closing, Enter searching, the not-found bar, the placement
// beside the owner, and a kept screenshot of every page.

#include "restore/ui/FrmPreView.h"

#include "restore/RestorePreviewFaces.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QDialog>
#include <QWindow>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Fires only when the test says the delay has passed.
class TManualProgressTimer final : public TPreviewProgressTimer {
public:
  // The parameter hides the member of the same name, hence this-> on the left.
  void SetFired(std::function<void()> Fired) override { this->Fired = std::move(Fired); }
  // Only records the request. No clock runs, so a test can check the delay without waiting for it.
  void Start(int DelayMs) override {
    Active = true;
    Delay = DelayMs;
  }
  void Stop() override { Active = false; }
  bool IsActive() const override { return Active; }
  // Does nothing unless the timer is running, like a real timer that was stopped in time. Active
  // is cleared before the callback, so a callback that starts the timer again leaves it running.
  void Fire() {
    if (!Active)
      return;
    Active = false;
    Fired();
  }
  bool Active = false;
  int Delay = 0;
  std::function<void()> Fired;
};

// Encodes a single-colour picture in memory. With "ICO" the result is an icon file holding one
// image, the form JoinIcons expects. If the format cannot be written the result is empty.
std::string ImageBytes(int Width, int Height, QColor Colour, const char *Format = "PNG") {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, Format);
  return bytes.toStdString();
}

// The window's picture; on a real display also the whole screen, to see
// the window as the window system draws it.
bool KeepShots(TfrmPreView &Form, const std::string &Name) {
  // The offscreen platform has no real screen to photograph, so there only the window's own
  // picture is kept. The same happens when the window is never exposed.
  if (QGuiApplication::platformName() != "offscreen" && QTest::qWaitForWindowExposed(&Form)) {
    QApplication::processEvents();
    const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/" + Name + "-screen.png";
    // A screen picture that cannot be saved ends the function with false before the window's own
    // picture is tried.
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path)))
      return false;
  }
  return test::KeepScreenshot(Form, Name);
}

// Builds what a preview answer is addressed with: the path and the generation that SetPreviewFile
// returned for it. The two PC names are fixed, as no test here depends on them.
TRestorePreviewInfo JobFor(const std::string &Path, uint64_t Generation) {
  TNetworkRestorePreviewInfo job;
  job.SetItemInfo(Path, "PC-1", "PC-2:/store");
  job.SetGeneration(Generation);
  return job;
}

// The tests play both sides: Request selects a file in the window as its owner would, and Api
// delivers the answers a preview job would send. Views is given to both, so an answer sent through
// Api shows up in Form.
class FrmPreView : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  FrmPreView() {
    auto timer = std::make_unique<TManualProgressTimer>();
    // The plain pointer is taken before ownership moves to the window. It lets the test fire the
    // timer and is valid only as long as Form lives.
    Timer = timer.get();
    Form = std::make_unique<TfrmPreView>(Views, Folder / "MyConfig.dat", std::move(timer));
  }

  // The file set as the explorer sets it, and its request.
  TRestorePreviewInfo Request(const std::string &Path) {
    // SetPreviewFile turns the window to the page for the file's kind at once and returns the
    // generation of this choice. Each further call makes earlier jobs outdated.
    return JobFor(Path, Form->SetPreviewFile(Path));
  }
  QWidget *Shown() const { return Form->PcMain->currentWidget(); }

  test::TTempFolder Folder;
  TRestorePreviewViews Views;
  test::TRunningRestoreChanges Post;
  // Built from Views and Post, so both have to be declared above it.
  RestorePreviewAppApi Api{Views, Post};
  TManualProgressTimer *Timer = nullptr;
  // Declared last and therefore destroyed first, while Views still exists.
  std::unique_ptr<TfrmPreView> Form;
};

TEST_F(FrmPreView, TheWindowStartsOnTheTextPageCaptionedPreview) {
  EXPECT_EQ(Form->objectName(), "frmPreView");
  EXPECT_EQ(Form->windowTitle(), "Preview");
  EXPECT_TRUE(Form->windowFlags() & Qt::Tool);
  EXPECT_EQ(Form->size(), QSize(462, 403));
  EXPECT_EQ(Shown(), Form->PageWidget(TPreviewPage::Text));
  EXPECT_TRUE(Form->edtPreviewPath->isReadOnly());
  EXPECT_TRUE(Form->mmoPreview->isReadOnly());
  EXPECT_EQ(Form->LvZip->headerItem()->text(0), "File Name");
  EXPECT_EQ(Form->LvZip->columnWidth(0), 240);
  EXPECT_EQ(Form->LvZip->columnWidth(2), 100);
  EXPECT_TRUE(Form->IsAvailable());
  EXPECT_FALSE(Form->isOpen());
}

TEST_F(FrmPreView, APictureStandsOnWhiteInsideItsPage) {
  // Placing the window also opens it; an owner of 0 means it stands alone.
  Form->SetIniPosition({100, 100, 462, 403}, 0);
  const auto job = Request("/home/ann/photo.JPG");
  EXPECT_EQ(Form->windowTitle(), "photo.JPG - Preview");
  EXPECT_EQ(Form->edtPreviewPath->text(), "/home/ann/photo.JPG");
  // The page is chosen before any bytes arrive, and the upper-case extension counts as a picture
  // too.
  EXPECT_EQ(Shown(), Form->ilPicture);
  Api.ShowPicture(job, ImageBytes(100, 50, Qt::red, "JPEG"));
  ASSERT_FALSE(Form->ilPicture->getImage().isNull());
  const QImage shown = Form->ilPicture->grab().toImage();
  // The points lie just inside two opposite corners, outside the drawn picture, so they show the
  // background.
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(Qt::white));
  const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
  // JPEG does not keep colours exactly, so the centre is tested for being clearly red and not for
  // equality.
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);

  // A late picture of a file the user left is not drawn.
  const auto next = Request("/home/ann/other.png");
  // This job carries the generation of photo.JPG, while other.png is now selected.
  Api.ShowPicture(job, ImageBytes(10, 10, Qt::blue));
  EXPECT_TRUE(Form->ilPicture->getImage().isNull());
  // The generation is current here, but the bytes are no picture, so the page stays empty.
  Api.ShowPicture(next, "no picture at all");
  EXPECT_TRUE(Form->ilPicture->getImage().isNull());
}

TEST_F(FrmPreView, TheProgressBarShowsOnlyForAPreviewLongerThanItsDelay) {
  Api.StartPreview();
  EXPECT_TRUE(Timer->Active);
  EXPECT_EQ(Timer->Delay, 1000);
  // The window is never shown in this test, so isVisible would be false in any case; isHidden
  // tells whether the bar itself was hidden.
  EXPECT_TRUE(Form->pbPreview->isHidden());
  Api.StopPreview();
  EXPECT_FALSE(Timer->Active);
  // A timer stopped before its delay must not bring the bar up afterwards.
  Timer->Fire();
  EXPECT_TRUE(Form->pbPreview->isHidden());

  Api.StartPreview();
  Timer->Fire();
  EXPECT_FALSE(Form->pbPreview->isHidden());
  // With a maximum of 0 Qt draws a moving bar without a percentage. Stopping restores 100.
  EXPECT_EQ(Form->pbPreview->maximum(), 0) << "marquee";
  Api.StopPreview();
  EXPECT_TRUE(Form->pbPreview->isHidden());
  EXPECT_EQ(Form->pbPreview->maximum(), 100);
}

TEST_F(FrmPreView, StatusMessagesShowInTheStatusPanel) {
  const auto job = Request("/d/secret.txt");
  EXPECT_TRUE(Form->plStatus->isHidden());
  Api.NotPreviewEncrypted(job);
  EXPECT_FALSE(Form->plStatus->isHidden());
  EXPECT_EQ(Form->lbStatus->text(), "Cannot preview this encrypted file");
  // Plain text keeps characters such as < in a message from being read as markup.
  EXPECT_EQ(Form->lbStatus->textFormat(), Qt::PlainText);
  // A new preview clears the message of the previous one.
  Api.StartPreview();
  EXPECT_TRUE(Form->plStatus->isHidden());
}

TEST_F(FrmPreView, EscapeClosesAndTellsTheOwner) {
  int closed = 0;
  Form->SetClosedNotice([&] { ++closed; });
  Form->SetIniPosition({300, 120, 462, 403}, 0);
  EXPECT_TRUE(Form->isOpen());
  EXPECT_EQ(Form->frameGeometry().topLeft(), QPoint(300, 120));
  Form->mmoPreview->setFocus();
  // The key goes to the text field, not to the window, because that is where the focus usually is
  // when a user presses Escape.
  QTest::keyClick(Form->mmoPreview, Qt::Key_Escape);
  EXPECT_FALSE(Form->isOpen());
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(closed, 1);
  Form->Close(); // already closed: no second notice
  EXPECT_EQ(closed, 1);
}

// Beside a window that stays on top (the restore explorer), the preview
// window belongs to it, stays on top as well, comes in front and takes the
// focus; placed past the screen's edge it is kept inside the work area.
TEST_F(FrmPreView, ItOpensInFrontOfItsOwnerInsideTheWorkArea) {
  QDialog owner;
  owner.setWindowFlag(Qt::WindowStaysOnTopHint);
  owner.resize(400, 300);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  const QRect area = owner.screen()->availableGeometry();
  // Both directions leave the work area. On an area of 1920 by 1080 at 0,0 this asks for x -200
  // and y 979, where a height of 403 would reach 1382.
  Form->SetIniPosition({area.left() - 200, area.bottom() - 100, 462, 403},
                       static_cast<TWindowHandle>(owner.winId()));
  ASSERT_TRUE(Form->isOpen());
  // The native window exists only once the widget has been created on screen, and the owner is
  // read from it.
  ASSERT_NE(Form->windowHandle(), nullptr);
  EXPECT_EQ(Form->windowHandle()->transientParent(), owner.windowHandle());
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  const QRect frame = Form->frameGeometry();
  EXPECT_TRUE(area.contains(frame.topLeft())) << frame.x() << "," << frame.y();
  EXPECT_TRUE(area.contains(frame.bottomRight()));
  Form->Close();

  // Beside a window that does not stay on top, neither does it.
  QDialog log;
  log.show();
  // The same window is placed again with another owner, so the stay-on-top flag taken over from
  // the first one has to be dropped.
  Form->SetIniPosition({100, 100, 462, 403}, static_cast<TWindowHandle>(log.winId()));
  EXPECT_EQ(Form->windowHandle()->transientParent(), log.windowHandle());
  EXPECT_FALSE(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // This position already fits the work area, so it is kept exactly.
  EXPECT_EQ(Form->frameGeometry().topLeft(), QPoint(100, 100));
  Form->Close();
}

// However the window goes away, it is no longer open and its owner is told
// once: a hidden window is a closed one.
TEST_F(FrmPreView, HiddenItIsClosedAndTellsTheOwnerOnce) {
  int closed = 0;
  Form->SetClosedNotice([&] { ++closed; });
  Form->SetIniPosition({300, 120, 462, 403}, 0);
  ASSERT_TRUE(Form->isOpen());
  // Hiding skips the normal close path, yet the notice must still come.
  Form->hide();
  EXPECT_FALSE(Form->isOpen());
  EXPECT_EQ(closed, 1);
  Form->Show();
  EXPECT_TRUE(Form->isOpen());
  // Closing also hides the widget, so a notice sent from both events would make this 3 instead of
  // 2.
  Form->close();
  EXPECT_FALSE(Form->isOpen());
  EXPECT_EQ(closed, 2);
}

// A BMP header that claims Side x Side pixels of 32 bits, without pixels.
std::string BmpHeader(uint32_t Side) {
  // The 54 bytes are the 14-byte file header and the 40-byte picture header. Sizes are computed in
  // 32 bits: a side of 20000 gives 1,600,000,000 bytes and still fits, while 32768 or more would
  // wrap around.
  std::string bytes = "BM";
  // Writes the lowest byte first, as BMP requires: 54 becomes 36 00 00 00 in hexadecimal.
  auto put32 = [&bytes](uint32_t Value) {
    for (int i = 0; i < 4; ++i)
      bytes += static_cast<char>((Value >> (8 * i)) & 0xFF);
  };
  auto put16 = [&bytes](uint16_t Value) {
    bytes += static_cast<char>(Value & 0xFF);
    bytes += static_cast<char>(Value >> 8);
  };
  put32(54 + Side * Side * 4);
  put32(0);
  put32(54);
  put32(40);
  put32(Side);
  put32(Side);
  // One colour plane, then 32 bits for each pixel, which matches the factor 4 in the sizes.
  put16(1);
  put16(32);
  put32(0);
  put32(Side * Side * 4);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  return bytes;
}

// One icon file of the single-image icon files' images, in their order.
std::string JoinIcons(const std::vector<std::string> &Icons) {
  auto put32 = [](std::string &Bytes, size_t At, uint32_t Value) {
    for (int i = 0; i < 4; ++i)
      Bytes[At + i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
  };
  // The length is given because the text contains zero bytes and would otherwise end at the first
  // one.
  std::string joined("\0\0\1\0", 4);
  // The count is written as one byte followed by a zero, which is enough for up to 255 images.
  joined += static_cast<char>(Icons.size());
  joined += '\0';
  std::string data;
  // The data begins after all entries: with three icons at 6 + 48 = 54. Each image then moves the
  // offset on by its own size.
  size_t offset = 6 + 16 * Icons.size();
  for (const std::string &icon : Icons) {
    std::string entry = icon.substr(6, 16);
    const std::string image = icon.substr(22);
    // The last four bytes of an entry say where its image starts. The copied value was 22, right
    // for a single-image file but not for the joined one.
    put32(entry, 12, static_cast<uint32_t>(offset));
    joined += entry;
    data += image;
    offset += image.size();
  }
  return joined + data;
}

TEST_F(FrmPreView, TheProgramIconIsTheSizeNearestTheTitle) {
  // The wanted size is neither the first nor the largest, so taking either of those would fail.
  // With only 16 and 48 to choose from, the larger one is taken.
  const std::string icons = JoinIcons({ImageBytes(16, 16, Qt::red, "ICO"),
                                       ImageBytes(48, 48, Qt::blue, "ICO"),
                                       ImageBytes(32, 32, Qt::darkGreen, "ICO")});
  const QImage icon = TfrmPreView::DecodeIcon(icons);
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(TfrmPreView::DecodeIcon(JoinIcons({ImageBytes(16, 16, Qt::red, "ICO"),
                                               ImageBytes(48, 48, Qt::blue, "ICO")}))
                .size(),
            QSize(48, 48));
  EXPECT_TRUE(TfrmPreView::DecodeIcon("not an icon").isNull());
}

TEST_F(FrmPreView, APictureLargerThanTheDecodeBoundIsNotDecoded) {
  // Shows that the header itself is accepted: 2 x 2 pixels of 4 bytes need just the 16 bytes added
  // here.
  EXPECT_EQ(TfrmPreView::DecodeImage(BmpHeader(2) + std::string(16, '\x7f')).size(), QSize(2, 2));
  EXPECT_TRUE(TfrmPreView::DecodeImage(BmpHeader(20000)).isNull());
  EXPECT_TRUE(TfrmPreView::DecodeImage("").isNull());
  // One byte more than the limit is refused by length alone; the content does not matter.
  EXPECT_TRUE(TfrmPreView::DecodeImage(std::string(kPreviewPictureReceiveLimit + 1, 'x')).isNull());
}

TEST_F(FrmPreView, EnterSearchesAndTheNotFoundBarComesAndGoes) {
  Form->Show();
  // Positions count characters of the shown text, where a line break is one character: the matches
  // start at 6, 15 and 21. Counted in the bytes sent, the last would be at 25, because of two
  // extra carriage returns and a three-byte letter.
  Api.ShowText(Request("/d/notes.txt"), "first abc\r\nthen ABC\r\n\xE4\xB8\xAD abc");
  // The search result can be used as a cursor position only if the field and Views hold the same
  // text.
  EXPECT_EQ(Form->mmoPreview->toPlainText().toStdString(), Views.getText());
  Form->cbbSearchName->setEditText("Abc");
  QTest::keyClick(Form->cbbSearchName->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Form->mmoPreview->textCursor().selectedText(), "abc");
  EXPECT_EQ(Form->mmoPreview->textCursor().selectionStart(), 6);
  // The keypad's Enter and the main Return both search, from the text field as well as from the
  // search box.
  QTest::keyClick(Form->mmoPreview, Qt::Key_Enter);
  EXPECT_EQ(Form->mmoPreview->textCursor().selectedText(), "ABC");
  EXPECT_EQ(Form->mmoPreview->textCursor().selectionStart(), 15);
  QTest::keyClick(Form->mmoPreview, Qt::Key_Return);
  EXPECT_EQ(Form->mmoPreview->textCursor().selectionStart(), 21) << "after a CJK letter";
  QTest::keyClick(Form->mmoPreview, Qt::Key_Return);
  EXPECT_EQ(Form->mmoPreview->textCursor().selectionStart(), 6) << "wraps to the top";
  // Typed as "Abc", the text stands in the history in lower case.
  EXPECT_EQ(Form->cbbSearchName->itemText(0), "abc");
  EXPECT_TRUE(Form->plSearchNotFind->isHidden());

  Form->cbbSearchName->setEditText("missing");
  Form->btnNextClick();
  EXPECT_FALSE(Form->plSearchNotFind->isHidden());
  // A failed search leaves the earlier selection alone and adds nothing to the history.
  EXPECT_EQ(Form->mmoPreview->textCursor().selectionStart(), 6);
  EXPECT_EQ(Form->cbbSearchName->count(), 1);
  Form->cbbSearchName->setEditText("then");
  Form->btnNextClick();
  EXPECT_TRUE(Form->plSearchNotFind->isHidden());
  EXPECT_EQ(Form->cbbSearchName->itemText(0), "then");
}

TEST_F(FrmPreView, TheSearchHistoryIsKeptInTheIniFile) {
  Views.AddSearchHistory("kept");
  Form.reset();
  // A fresh set of views knows no history, so the text can only have come from MyConfig.dat.
  TRestorePreviewViews again;
  auto form = std::make_unique<TfrmPreView>(again, Folder / "MyConfig.dat",
                                            std::make_unique<TManualProgressTimer>());
  ASSERT_EQ(form->cbbSearchName->count(), 1);
  EXPECT_EQ(form->cbbSearchName->itemText(0), "kept");
}

TEST_F(FrmPreView, EveryPageIsFilledAndKeptAsAScreenshot) {
  Form->Show();
  const std::string exeIcon = ImageBytes(32, 32, Qt::darkGreen, "ICO");

  auto zip = Request("/home/ann/Backups/photos.zip");
  // <FileList> separates the entries and <FileInfo> the fields of one entry. The first entry is a
  // folder: its size column stays empty instead of showing 0.
  Api.ShowZip(zip, "holiday/<FileInfo>0<FileInfo>45000.5<FileInfo>-1<FileList>"
                   "holiday/beach.jpg<FileInfo>2048000<FileInfo>45000.5<FileInfo>0<FileList>"
                   "notes.txt<FileInfo>1200<FileInfo>45001.25<FileInfo>0");
  ASSERT_EQ(Form->LvZip->topLevelItemCount(), 3);
  EXPECT_EQ(Form->LvZip->topLevelItem(0)->text(1), "");
  EXPECT_FALSE(Form->LvZip->topLevelItem(1)->text(1).isEmpty());
  EXPECT_TRUE(KeepShots(*Form, "preview-zip"));

  // A spreadsheet after an archive: no rows and no columns until its answer.
  auto sheet = Request("/home/ann/Docs/sums.xlsx");
  EXPECT_EQ(Shown(), Form->LvExcel);
  EXPECT_EQ(Form->LvExcel->topLevelItemCount(), 0);
  EXPECT_EQ(Form->LvZip->columnCount(), 3);
  // The Item, Count and Price line is an ordinary row, so three rows are shown under general
  // captions such as "Column 3". <Excel_Empty> stands for a cell without a value.
  Api.ShowExcel(sheet, "3<Excel_Row>Item<Excel_Col>Count<Excel_Col>Price<Excel_Row>"
                       "Apples<Excel_Col>12<Excel_Col>1.50<Excel_Row>"
                       "Pears<Excel_Col><Excel_Empty><Excel_Col>2.00");
  EXPECT_EQ(Form->LvExcel->columnCount(), 3);
  EXPECT_EQ(Form->LvExcel->headerItem()->text(2), "Column 3");
  EXPECT_EQ(Form->LvExcel->topLevelItemCount(), 3);
  EXPECT_TRUE(KeepShots(*Form, "preview-excel"));

  auto doc = Request("/home/ann/Docs/letter.docx");
  Api.ShowWord(doc, "Dear Bob,\r\rThanks for the <b>books</b>.\r");
  // Each carriage return becomes a line break, and the tags stay visible as typed characters.
  EXPECT_EQ(Form->reDoc->toPlainText(), "Dear Bob,\n\nThanks for the <b>books</b>.\n");
  EXPECT_TRUE(KeepShots(*Form, "preview-doc"));

  auto exe = Request("/home/ann/Tools/setup.exe");
  Api.ShowExeDetail(exe, "2.4.1.0<FileInfo>Setup program<FileInfo>(c) Ann Tools");
  Api.ShowExeIcon(exe, exeIcon);
  // One row for each of the three fields, with the caption in column 0 and the value in column 1.
  EXPECT_EQ(Form->veExe->rowCount(), 3);
  EXPECT_EQ(Form->veExe->item(0, 0)->text(), "File version");
  EXPECT_EQ(Form->veExe->item(2, 1)->text(), "(c) Ann Tools");
  EXPECT_EQ(Form->ImgPreview->pixmap().toImage().pixelColor(16, 16), QColor(Qt::darkGreen));
  EXPECT_TRUE(KeepShots(*Form, "preview-exe"));

  auto music = Request("/home/ann/Music/song.mp3");
  Api.ShowMusic(music, "Blue Sky<FileInfo>The Band<FileInfo><Music_Empty><FileInfo>1999");
  EXPECT_EQ(Form->veMusic->item(2, 0)->text(), "Album Title");
  // The placeholder <Music_Empty> holds the third field's place, so the year after it does not
  // slip into the album row.
  EXPECT_EQ(Form->veMusic->item(2, 1)->text(), "");
  EXPECT_TRUE(KeepShots(*Form, "preview-music"));

  auto text = Request("/home/ann/Docs/readme.txt");
  Api.ShowText(text, "\xEF\xBB\xBFVaultmoor notes\r\n<i>not markup</i>\r\n\xE4\xB8\xAD\xE6\x96\x87");
  // A search without a match puts the not-found bar into the picture as well.
  Form->cbbSearchName->setEditText("nothing here");
  Form->btnNextClick();
  EXPECT_TRUE(KeepShots(*Form, "preview-text"));

  auto picture = Request("/home/ann/Pictures/beach.png");
  Api.ShowPicture(picture, ImageBytes(300, 120, QColor(30, 110, 200)));
  Api.StartPreview();
  // Brings the progress bar up before the status message is sent, so the last picture is taken
  // after both.
  Timer->Fire();
  Api.NotPreviewFile(picture);
  EXPECT_TRUE(KeepShots(*Form, "preview-picture"));
}

} // namespace
} // namespace vm
