#pragma once
// "Preview": the tool window beside the restore explorer or the backup-log
// viewer that shows the preview of the file focused there. It shows the
// preview model (restore/RestorePreviewViews.h) and hears of its changes;
// the preview answers change the model. Made once, then shown and hidden.
// Everything it shows is plain text. UI thread only.

#include "restore/RestorePreviewViews.h"
#include "restore/RestorePreviewWindow.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace vm {

// The timer that shows the progress bar of a preview that runs longer
// than its delay; tests give one they fire by hand.
class TPreviewProgressTimer {
public:
  virtual ~TPreviewProgressTimer() = default;
  virtual void SetFired(std::function<void()> Fired) = 0;
  virtual void Start(int DelayMs) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// The picture page: white, with the picture scaled down into it, centred,
// with a margin.
class TPreviewPictureBox final : public QWidget {
public:
  explicit TPreviewPictureBox(QWidget *parent = nullptr);
  void SetImage(QImage Image);
  void Clear() { SetImage(QImage()); }
  const QImage &getImage() const { return Image; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage Image;
};

class TfrmPreView final : public QWidget, public TRestorePreviewWindow, public PreviewPane {
public:
  static constexpr const char *FormName = "frmPreView";
  static constexpr int ClientWidth = 462;
  static constexpr int ClientHeight = 403;
  static constexpr const char *NotFoundText = "Search text does not exist";

  // IniPath: where the search history is kept (empty: the program's INI
  // file). Timer: a QTimer when none is given.
  explicit TfrmPreView(TRestorePreviewViews &Views, std::string IniPath = {},
                       std::unique_ptr<TPreviewProgressTimer> Timer = nullptr,
                       QWidget *parent = nullptr);
  ~TfrmPreView() override;

  // A picture or icon stream as an image: nothing for bytes that are no
  // image, or whose decoded size would pass the decode bound.
  static QImage DecodeImage(const std::string &Stream);
  // The same for an icon: of several sizes the one nearest 32 pixels.
  static QImage DecodeIcon(const std::string &Stream);
  // The most images of one icon file looked at.
  static constexpr int kPreviewIconImagesLooked = 64;

  // TRestorePreviewWindow
  bool IsAvailable() const override { return true; }
  bool isOpen() const override { return Views.getIsOpen(); }
  uint64_t SetPreviewFile(const std::string &FilePath) override;
  void SetIniPosition(const TWindowRect &Rect, TWindowHandle Owner) override;
  void Show() override;
  void Close() override;
  void SetClosedNotice(std::function<void()> Notice) override;

  // PreviewPane
  void PreviewChanged(TPreviewPart Part) override;

  // "Next": searches the text preview after the memo's selection.
  void btnNextClick();

  // ---- controls ----
  QFrame *plPreviewTitle = nullptr;
  QLabel *ImgPreview = nullptr;
  QLineEdit *edtPreviewPath = nullptr;
  QStackedWidget *PcMain = nullptr;
  TPreviewPictureBox *ilPicture = nullptr;
  QComboBox *cbbSearchName = nullptr;
  QPushButton *btnNext = nullptr;
  QFrame *plSearchNotFind = nullptr;
  QPlainTextEdit *mmoPreview = nullptr;
  QPlainTextEdit *reDoc = nullptr;
  QTreeWidget *LvExcel = nullptr;
  QTreeWidget *LvZip = nullptr;
  QTableWidget *veExe = nullptr;
  QTableWidget *veMusic = nullptr;
  QProgressBar *pbPreview = nullptr;
  QFrame *plStatus = nullptr;
  QLabel *lbStatus = nullptr;

  QWidget *PageWidget(TPreviewPage Page) const;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Closed or hidden: no longer open, and the owner is told once.
  void Closed();
  // Kept above Owner's window (null: none) by the window system.
  void StandBy(QWidget *Owner);
  void BuildControls();
  QWidget *BuildTextPage();
  static QTableWidget *NewValueList(QWidget *parent, const char *Name);
  static void ShowValueLines(QTableWidget *List, const std::vector<TPreviewValueLine> &Lines);
  void ShowTitle();
  void ShowPage();
  // The part that holds a page's contents.
  static TPreviewPart PartOfPage(TPreviewPage Page);
  void ShowSheet();
  void ShowZip();
  void ShowProgress();
  void ShowStatus();
  void ShowSearch();

  TRestorePreviewViews &Views;
  std::string IniPath;
  std::unique_ptr<TPreviewProgressTimer> Timer;
  std::function<void()> ClosedNotice;
  QWidget *Pages[7] = {};
};

} // namespace vm
