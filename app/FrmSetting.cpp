/*
 * Builds the settings dialog and keeps its controls and the shared Values in step. A user's edit
 * goes through Edited or an Api call into Values, and the Show methods copy Values back to the
 * controls. IsShowing is on while the program fills controls, so that their signals are not taken
 * for edits. Apply, OK and Cancel leave the work to Api and then redraw from Values where the
 * window stays open or is reused. Free space for the share paths comes separately, through the
 * SpaceMeter callback.
 */
#include "app/FrmSetting.h"

#include "network/MyUrl.h"

#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int FieldWidth = 220;
constexpr int PathColumnWidth = 420;

QString Qs(const std::string &Text) { return QString::fromStdString(Text); }

QLabel *NewLabel(QWidget *parent, const char *caption, const char *name = nullptr) {
  auto *label = new QLabel(caption, parent);
  // Plain text keeps Qt from reading a caption as markup.
  label->setTextFormat(Qt::PlainText);
  if (name)
    label->setObjectName(name);
  return label;
}

QCheckBox *NewCheck(QWidget *parent, const char *name, const char *caption) {
  auto *check = new QCheckBox(caption, parent);
  check->setObjectName(name);
  return check;
}

QLineEdit *NewEdit(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(FieldWidth);
  return edit;
}

QLineEdit *NewSecretEdit(QWidget *parent, const char *name) {
  QLineEdit *edit = NewEdit(parent, name);
  edit->setEchoMode(QLineEdit::Password);
  // The echo mode hides the characters on screen; the hints ask an input method not to predict
  // from the text or store it.
  edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  return edit;
}

// A field that shows a value the user cannot change: it looks so, with the
// window's background instead of an edit's, and its text can still be
// selected and copied.
QLineEdit *NewReadOnlyEdit(QWidget *parent, const char *name) {
  QLineEdit *edit = NewEdit(parent, name);
  edit->setReadOnly(true);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
  // Focus by click lets the text be selected, while Tab passes over the field.
  edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

QLineEdit *NewPortEdit(QWidget *parent, const char *name) {
  QLineEdit *edit = NewEdit(parent, name);
  // The pattern takes an empty field or up to five digits. It limits what can be typed, not the
  // value: 443 and 99999 both pass.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
  return edit;
}

QComboBox *NewCombo(QWidget *parent, const char *name, bool IsEditable) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(IsEditable);
  // Without NoInsert, Enter in an editable combo would add the typed text as an item, and the item
  // indexes would no longer match the lists in Values.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(FieldWidth);
  return combo;
}

QPushButton *NewButton(QWidget *parent, const char *name, const char *caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // A push button in a QDialog is auto-default unless told otherwise, and Enter in a field could
  // then press it.
  button->setAutoDefault(false);
  return button;
}

QGroupBox *NewGroup(QWidget *parent, const char *caption) {
  auto *group = new QGroupBox(caption, parent);
  return group;
}

QAction *AddButton(QToolBar *tb, const char *name, const char *caption,
                   QStyle::StandardPixmap image) {
  QAction *action = tb->addAction(tb->style()->standardIcon(image), caption);
  action->setObjectName(name);
  action->setToolTip(caption);
  return action;
}

// Refills the items only when they differ, so that an edit under way keeps
// its text and cursor.
void FillItems(QComboBox *Combo, const QStringList &Items) {
  QStringList shown;
  for (int i = 0; i < Combo->count(); ++i)
    shown << Combo->itemText(i);
  if (shown == Items)
    return;
  // clear also empties the edit line, so the typed text is kept here and put back at the end.
  const QString text = Combo->currentText();
  Combo->clear();
  Combo->addItems(Items);
  // Adding items to an empty combo selects the first one. Setting -1 undoes that and leaves the
  // choice to the caller; a combo that is not editable stays blank until then.
  Combo->setCurrentIndex(-1);
  if (Combo->isEditable())
    Combo->setEditText(text);
}

// The editable combo shows Text, with the first equal item selected.
void ShowComboText(QComboBox *Combo, const QString &Text) {
  // The index is -1 when no item equals Text. With items "home" and "office" and Text "hom", the
  // selection goes to -1, which blanks the edit line, and setEditText then puts "hom" back. Both
  // steps are skipped when nothing differs, so the cursor stays put while the user types.
  const int index = Combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (Combo->currentIndex() != index)
    Combo->setCurrentIndex(index);
  if (Combo->currentText() != Text)
    Combo->setEditText(Text);
}

// An equal text is left alone because setText moves the cursor to the end and drops the undo
// history. setText does not send textEdited, so filling a field this way does not count as an
// edit.
void SetText(QLineEdit *Edit, const std::string &Text) {
  const QString text = Qs(Text);
  if (Edit->text() != text)
    Edit->setText(text);
}

bool IsExistingPath(const QString &Path) { return !Path.isEmpty() && QFileInfo::exists(Path); }

} // namespace

// ---- the message shell ---------------------------------------------------------

void TfrmSettingWarner::ShowWarnning(const std::string &ShowStr) {
  MyMessageBox::ShowWarnning(Owner, Qs(ShowStr));
}

// ---- the window ------------------------------------------------------------------

TfrmSetting::TfrmSetting(TfrmSettingValues &Values, TSettingParts &Parts, TfrmSettingApi &Api,
                         TShowSignUpGroup ShowSignUpGroup, QWidget *parent)
    : QDialog(parent), Values(Values), Parts(Parts), Api(Api),
      ShowSignUpGroup(std::move(ShowSignUpGroup)),
      SpaceMeter(Dispatcher, Parts.FreeSpace, [this](const TSharePathSpaceMeter::TSpace &Space) {
        // Each report replaces the whole map and redraws the list. "this->" is needed, as the bare
        // name Values would mean the constructor's parameter, which the lambda does not capture.
        this->Values.SharePathSpace = Space;
        ShowSharePaths();
      }) {
  setObjectName(FormName);
  setWindowTitle(TfrmSettingApi::Caption);
  setAcceptDrops(true);

  PcMain = new QTabWidget(this);
  PcMain->setObjectName("PcMain");
  PcMain->setTabPosition(QTabWidget::West);
  PcMain->setUsesScrollButtons(false);
  // The tabs must be added in the order of TSettingPage: getPage turns the enum value into a tab
  // index, and the currentChanged handler turns the index back into the enum.
  PcMain->addTab(CreateGenernalPage(), "Genernal");
  PcMain->addTab(CreateNetworkPage(), "Network");
  PcMain->addTab(CreateSecurityPage(), "Security");
  PcMain->addTab(CreateSharePage(), "Share");
  PcMain->addTab(CreateHintsPage(), "Hints");
  PcMain->addTab(CreateEmailPage(), "Email");
  // A hidden tab keeps its index, so the numbering stays in step with TSettingPage. The controls
  // on both hidden pages still exist and are filled and connected like the others.
  PcMain->setTabVisible(static_cast<int>(TSettingPage::Hints), false);
  PcMain->setTabVisible(static_cast<int>(TSettingPage::Email), false);

  btnOK = NewButton(this, "btnOK", "OK");
  btnCancel = NewButton(this, "btnCancel", "Cancel");
  btnApply = NewButton(this, "btnApply", "Apply");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PcMain, 1);
  layout->addLayout(FormUtil::RightButtons({btnOK, btnCancel, btnApply}));

  // Must follow the creation of the pages and the three buttons, since it connects through their
  // pointers.
  ConnectEdits();
  resize(640, 470);
  FormUtil::FitToScreen(this);
}

TfrmSetting::~TfrmSetting() = default;

QWidget *TfrmSetting::CreateGenernalPage() {
  tsGenernal = new QWidget(this);
  tsGenernal->setObjectName("tsGenernal");

  auto *application = NewGroup(tsGenernal, "Application Settings");
  chkShowAppExistDialog = NewCheck(application, "chkShowAppExistDialog",
                                   "Show warnning message before application exit.");
  chkRunAppStartup = NewCheck(application, "chkRunAppStartup", RunAppStartupCaption);
  ShowHintCheckbox =
      NewCheck(application, "ShowHintCheckbox", "Show hint when a backup job is completed");
  chkSendReport = NewCheck(application, "chkSendReport", "Send usage and error reports");
  auto *checks = new QVBoxLayout(application);
  for (QCheckBox *check : {chkShowAppExistDialog, chkRunAppStartup, ShowHintCheckbox, chkSendReport})
    checks->addWidget(check);

  auto *computer = NewGroup(tsGenernal, "Computer Settings");
  edtPcName = NewEdit(computer, "edtPcName");
  // Shown for copying; ConnectEdits gives it no handler, so its value flows from Values to the
  // window and not back.
  edtPcID = NewReadOnlyEdit(computer, "edtPcID");
  auto *fields = new QFormLayout(computer);
  fields->addRow(NewLabel(computer, "Computer Name"), edtPcName);
  fields->addRow(NewLabel(computer, "Computer ID"), edtPcID);

  auto *page = new QVBoxLayout(tsGenernal);
  page->addWidget(application);
  page->addWidget(computer);
  page->addStretch();
  return tsGenernal;
}

QWidget *TfrmSetting::CreateNetworkPage() {
  tsNetwork = new QWidget(this);
  tsNetwork->setObjectName("tsNetwork");

  auto *connections = NewGroup(tsNetwork, " Network Connections ");
  cbbNetworkMode = NewCombo(connections, "cbbNetworkMode", false);
  // The item order, the order of the pages added to pcNetworkConn and the values of
  // TSettingNetworkMode must agree, because one number serves as all three. Index 1, for example,
  // is "a Group", the second page and the second mode.
  cbbNetworkMode->addItems({"Local Network", "a Group", "a Computer"});
  pcNetworkConn = new QStackedWidget(connections);
  pcNetworkConn->setObjectName("pcNetworkConn");

  tsLocalNetwork = new QWidget(pcNetworkConn);
  tsLocalNetwork->setObjectName("tsLocalNetwork");
  auto *local = new QVBoxLayout(tsLocalNetwork);
  auto *localText =
      NewLabel(tsLocalNetwork, "The computers of your local network find each other by "
                               "themselves and back up files to each other.");
  localText->setWordWrap(true);
  local->addWidget(localText);
  local->addStretch();
  pcNetworkConn->addWidget(tsLocalNetwork);

  tsGroupNetwork = new QWidget(pcNetworkConn);
  tsGroupNetwork->setObjectName("tsGroupNetwork");
  cbbGroup = NewCombo(tsGroupNetwork, "cbbGroup", true);
  edtGroupPassword = NewSecretEdit(tsGroupNetwork, "edtGroupPassword");
  btnDeleteGroup = NewButton(tsGroupNetwork, "btnDeleteGroup", "Delete");
  // Hidden until ShowNetworkConn takes the visibility from Values.btnDeleteGroupVisible. The
  // Delete button of the computer page below works the same way.
  btnDeleteGroup->setVisible(false);
  lkSignupGroup = NewButton(tsGroupNetwork, "lkSignupGroup", "Sign Up a Group >>");
  lkSignupGroup->setFlat(true);
  lkSignupGroup->setCursor(Qt::PointingHandCursor);
  lkSignupGroup->setStyleSheet("QPushButton { color: palette(link); text-decoration: underline; "
                               "border: none; padding: 0px; }");
  auto *group = new QGridLayout(tsGroupNetwork);
  group->addWidget(NewLabel(tsGroupNetwork, "Group Account"), 0, 0);
  group->addWidget(cbbGroup, 0, 1);
  group->addWidget(btnDeleteGroup, 0, 2);
  group->addWidget(NewLabel(tsGroupNetwork, "Password"), 1, 0);
  group->addWidget(edtGroupPassword, 1, 1);
  auto *signup = new QHBoxLayout;
  signup->addWidget(NewLabel(tsGroupNetwork, "If you don't have a group yet, please "));
  signup->addWidget(lkSignupGroup);
  signup->addStretch();
  group->addLayout(signup, 2, 0, 1, 3);
  group->setColumnStretch(1, 1);
  // Row 3 holds nothing; its stretch takes the spare height and keeps the fields at the top.
  group->setRowStretch(3, 1);
  pcNetworkConn->addWidget(tsGroupNetwork);

  tsConnToPc = new QWidget(pcNetworkConn);
  tsConnToPc->setObjectName("tsConnToPc");
  cbbConnToPc = NewCombo(tsConnToPc, "cbbConnToPc", true);
  edtConnToPcPort = NewEdit(tsConnToPc, "edtConnToPcPort");
  btnDeleteConnToPc = NewButton(tsConnToPc, "btnDeleteConnToPc", "Delete");
  btnDeleteConnToPc->setVisible(false);
  auto *connToPc = new QGridLayout(tsConnToPc);
  connToPc->addWidget(NewLabel(tsConnToPc, "Domain/IP Address"), 0, 0);
  connToPc->addWidget(cbbConnToPc, 0, 1);
  connToPc->addWidget(btnDeleteConnToPc, 0, 2);
  connToPc->addWidget(NewLabel(tsConnToPc, "Port Number"), 1, 0);
  connToPc->addWidget(edtConnToPcPort, 1, 1);
  connToPc->setColumnStretch(1, 1);
  connToPc->setRowStretch(2, 1);
  pcNetworkConn->addWidget(tsConnToPc);

  auto *connLayout = new QVBoxLayout(connections);
  auto *mode = new QHBoxLayout;
  mode->addWidget(NewLabel(connections, "Connect to"));
  mode->addWidget(cbbNetworkMode);
  mode->addStretch();
  connLayout->addLayout(mode);
  connLayout->addWidget(pcNetworkConn);

  auto *settings = NewGroup(tsNetwork, "Network Settings");
  cbbIP = NewCombo(settings, "cbbIP", false);
  edtPort = NewPortEdit(settings, "edtPort");
  edtInternetPort = NewPortEdit(settings, "edtInternetPort");
  edtInternetIp = NewReadOnlyEdit(settings, "edtInternetIp");
  auto *addresses = new QGridLayout(settings);
  addresses->addWidget(NewLabel(settings, "LAN IP"), 0, 0);
  addresses->addWidget(cbbIP, 0, 1);
  addresses->addWidget(NewLabel(settings, "LAN Port"), 0, 2);
  addresses->addWidget(edtPort, 0, 3);
  addresses->addWidget(NewLabel(settings, "Internet IP"), 1, 0);
  addresses->addWidget(edtInternetIp, 1, 1);
  addresses->addWidget(NewLabel(settings, "Internet Port"), 1, 2);
  addresses->addWidget(edtInternetPort, 1, 3);
  // The New functions ask for at least 220 pixels a field. Here two fields share a row, so the
  // minimums drop to 150 and 70, which together take the width of one normal field.
  for (QWidget *field : std::initializer_list<QWidget *>{cbbIP, edtInternetIp})
    field->setMinimumWidth(150);
  for (QLineEdit *field : {edtPort, edtInternetPort})
    field->setMinimumWidth(70);

  auto *page = new QVBoxLayout(tsNetwork);
  page->addWidget(connections);
  page->addWidget(settings);
  page->addStretch();
  return tsNetwork;
}

QWidget *TfrmSetting::CreateSecurityPage() {
  tsSecurity = new QWidget(this);
  tsSecurity->setObjectName("tsSecurity");
  auto *security = NewGroup(tsSecurity, "Network Securitity");
  chkIsCloudID = NewCheck(security, "chkIsCloudID", "Network Security ID Number");
  lbCloudIDNum = NewLabel(security, "ID Number", "lbCloudIDNum");
  edtCloudIDNum = NewSecretEdit(security, "edtCloudIDNum");
  lbReqCloudIDNum = NewLabel(security, "(Required)", "lbReqCloudIDNum");
  lbReqCloudIDNum->setStyleSheet("QLabel { color: #c00000; }");
  // Takes its visibility from Values.lbReqCloudIDNumVisible whenever ShowSecurity runs.
  lbReqCloudIDNum->setVisible(false);
  lbCloudIDText = NewLabel(security, "Only allow computers with a same security ID to connect "
                                     "together.",
                           "lbCloudIDText");
  lbCloudIDText->setWordWrap(true);
  auto *layout = new QGridLayout(security);
  layout->addWidget(chkIsCloudID, 0, 0, 1, 4);
  layout->addWidget(lbCloudIDNum, 1, 0);
  layout->addWidget(edtCloudIDNum, 1, 1);
  layout->addWidget(lbReqCloudIDNum, 1, 2);
  layout->addWidget(lbCloudIDText, 2, 0, 1, 4);
  layout->setColumnStretch(3, 1);

  auto *page = new QVBoxLayout(tsSecurity);
  page->addWidget(security);
  page->addStretch();
  return tsSecurity;
}

QWidget *TfrmSetting::CreateSharePage() {
  tsShare = new QWidget(this);
  tsShare->setObjectName("tsShare");
  auto *text = NewLabel(tsShare, "Allow other network users to back up their files onto my "
                                 "shared path.");
  text->setWordWrap(true);

  // The share buttons; the tool bar shows only "Add Folder", the list's
  // menu the others. A hidden action is a disabled one, so the buttons
  // live on a bar that is never shown and the shown bar lends one of them.
  tbSharePathButtons = FormUtil::NewToolBar(tsShare, "tbSharePathButtons");
  tbtnAddFolder =
      AddButton(tbSharePathButtons, "tbtnAddFolder", "Add Folder", QStyle::SP_DirIcon);
  FormUtil::SetTag(tbtnAddFolder, -1);
  tbtnManuallyInput = AddButton(tbSharePathButtons, "tbtnManuallyInput", "Manually Input",
                                QStyle::SP_FileDialogDetailedView);
  tbtnRemove = AddButton(tbSharePathButtons, "tbtnRemove", "Remove", QStyle::SP_TrashIcon);
  // Nothing is selected yet; RefreshShareButtons enables it once rows are.
  tbtnRemove->setEnabled(false);
  tbSharePathButtons->setVisible(false);
  tbSharePath = FormUtil::NewToolBar(tsShare, "tbSharePath");
  tbSharePath->addAction(tbtnAddFolder);

  lvSharePath = new QTreeWidget(tsShare);
  lvSharePath->setObjectName("lvSharePath");
  lvSharePath->setRootIsDecorated(false);
  lvSharePath->setHeaderLabels({"My Share Path", "Avaliable Space"});
  lvSharePath->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvSharePath->header()->resizeSection(0, PathColumnWidth);
  // The list declines drops itself, so a drag over it goes to the dialog, whose drag handlers add
  // the paths.
  lvSharePath->setAcceptDrops(false);
  PmSharePath = new QMenu(this);
  PmSharePath->setObjectName("PmSharePath");
  FormUtil::getPopMenu(tbSharePathButtons, PmSharePath);
  lvSharePath->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area such as this list, the signal's position is relative to the viewport, not to
  // the widget with its header, so the viewport does the mapping to the screen.
  connect(lvSharePath, &QWidget::customContextMenuRequested, PmSharePath, [this](QPoint at) {
    PmSharePath->popup(lvSharePath->viewport()->mapToGlobal(at));
  });

  auto *page = new QVBoxLayout(tsShare);
  page->addWidget(text);
  page->addWidget(tbSharePath);
  page->addWidget(lvSharePath, 1);
  return tsShare;
}

QWidget *TfrmSetting::CreateHintsPage() {
  tsHints = new QWidget(this);
  tsHints->setObjectName("tsHints");
  chkBackupingHint = NewCheck(tsHints, "chkBackupingHint", " Show hints when backing up files");
  chkBackupedHint =
      NewCheck(tsHints, "chkBackupedHint", "Show hint when file backup is completed");
  chkRestoringHint = NewCheck(tsHints, "chkRestoringHint", "Show hint when restoring files");
  chkRestoredHint =
      NewCheck(tsHints, "chkRestoredHint", "Show hint when when file restoring is completed");
  seHintTime = new QSpinBox(tsHints);
  seHintTime->setObjectName("seHintTime");
  // A spin box clamps what setValue gives it, so a stored time outside these limits is shown as
  // the nearer limit.
  seHintTime->setRange(FormSettingIni::HintTimeMin, FormSettingIni::HintTimeMax);
  auto *page = new QVBoxLayout(tsHints);
  for (QCheckBox *check : {chkBackupingHint, chkBackupedHint, chkRestoringHint, chkRestoredHint})
    page->addWidget(check);
  auto *time = new QHBoxLayout;
  time->addWidget(NewLabel(tsHints, " The hint will show up for"));
  time->addWidget(seHintTime);
  time->addWidget(NewLabel(tsHints, "seconds"));
  time->addStretch();
  page->addLayout(time);
  page->addStretch();
  return tsHints;
}

QWidget *TfrmSetting::CreateEmailPage() {
  tsEmail = new QWidget(this);
  tsEmail->setObjectName("tsEmail");
  CheckBoxEmail = NewCheck(tsEmail, "CheckBoxEmail", "Enable");
  EditEmail = NewEdit(tsEmail, "EditEmail");
  auto *page = new QFormLayout(tsEmail);
  page->addRow(CheckBoxEmail);
  page->addRow(NewLabel(tsEmail, "Email Address"), EditEmail);
  return tsEmail;
}

// Wires the controls to Values. It relies on signals that Qt sends for user actions alone, namely
// clicked, textEdited and activated, so that filling the window does not set off these handlers.
// Signals that also fire on changes made by code, as valueChanged and currentChanged do, need the
// IsShowing test.
void TfrmSetting::ConnectEdits() {
  // Field is a member pointer copied into the handler, so one helper serves all plain check boxes.
  // The inner lambda may capture by reference because Edited runs it before returning.
  auto check = [this](QCheckBox *Box, bool TfrmSettingValues::*Field) {
    connect(Box, &QCheckBox::clicked, this,
            [this, Field](bool IsChecked) { Edited([&] { Values.*Field = IsChecked; }); });
  };
  auto edit = [this](QLineEdit *Edit, std::string TfrmSettingValues::*Field) {
    connect(Edit, &QLineEdit::textEdited, this, [this, Field](const QString &Text) {
      Edited([&] { Values.*Field = Text.toStdString(); });
    });
  };
  using V = TfrmSettingValues;
  check(chkShowAppExistDialog, &V::chkShowAppExistDialog);
  check(chkRunAppStartup, &V::chkRunAppStartup);
  check(chkSendReport, &V::chkSendReport);
  check(chkBackupingHint, &V::chkBackupingHint);
  check(chkBackupedHint, &V::chkBackupedHint);
  check(chkRestoringHint, &V::chkRestoringHint);
  check(chkRestoredHint, &V::chkRestoredHint);
  check(CheckBoxEmail, &V::CheckBoxEmail);
  edit(edtPcName, &V::edtPcName);
  edit(edtGroupPassword, &V::edtGroupPassword);
  edit(edtConnToPcPort, &V::edtConnToPcPort);
  edit(edtPort, &V::edtPort);
  edit(edtInternetPort, &V::edtInternetPort);
  edit(edtCloudIDNum, &V::edtCloudIDNum);
  edit(EditEmail, &V::EditEmail);
  // valueChanged also fires when ShowValues calls setValue, and that must not mark the settings as
  // changed.
  connect(seHintTime, &QSpinBox::valueChanged, this, [this](int Seconds) {
    if (!IsShowing)
      Edited([&] { Values.seHintTime = Seconds; });
  });

  // Saved at once, not on apply.
  connect(ShowHintCheckbox, &QCheckBox::clicked, this,
          [this](bool IsChecked) { Api.ShowHintCheckboxClick(IsChecked); });
  // The switch goes through Api instead of Edited, as it affects more than one value. ShowSecurity
  // then updates the ID field and its labels, and ShowApply the Apply button.
  connect(chkIsCloudID, &QCheckBox::clicked, this, [this](bool IsChecked) {
    Api.SetIsCloudID(IsChecked);
    ShowSecurity();
    ShowApply();
  });

  // activated comes even when the user picks the item already selected, so that too goes through
  // Edited.
  connect(cbbNetworkMode, &QComboBox::activated, this, [this](int Index) {
    Edited([&] { Values.cbbNetworkMode = static_cast<TSettingNetworkMode>(Index); });
    ShowNetworkConn();
  });
  // Index can be used on the list in Values because ShowNetworkConn fills the combo from
  // cbbGroupItems in the same order. The call after Edited brings the password and the Delete
  // button in line with the chosen group.
  connect(cbbGroup, &QComboBox::activated, this, [this](int Index) {
    Edited([&] { NetworkConnChangeUtil::SelectGroup(Values, static_cast<size_t>(Index)); });
    ShowNetworkConn();
  });
  // Redraws after each keystroke. ShowComboText leaves an equal text alone, so the user can go on
  // typing.
  connect(cbbGroup->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
    Edited([&] { NetworkConnChangeUtil::TypeGroup(Values, Text.toStdString()); });
    ShowNetworkConn();
  });
  connect(cbbConnToPc, &QComboBox::activated, this, [this](int Index) {
    Edited([&] { NetworkConnChangeUtil::SelectConnToPc(Values, static_cast<size_t>(Index)); });
    ShowNetworkConn();
  });
  connect(cbbConnToPc->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
    Edited([&] { NetworkConnChangeUtil::TypeConnToPc(Values, Text.toStdString()); });
    ShowNetworkConn();
  });
  connect(btnDeleteGroup, &QPushButton::clicked, this, [this] {
    Edited([&] { NetworkConnChangeUtil::DeleteGroup(Values, Parts.Network); });
    ShowNetworkConn();
  });
  connect(btnDeleteConnToPc, &QPushButton::clicked, this, [this] {
    Edited([&] { NetworkConnChangeUtil::DeleteConnToPc(Values, Parts.Network); });
    ShowNetworkConn();
  });
  // Without a way to sign up (no web service) the link says why.
  lkSignupGroup->setEnabled(static_cast<bool>(ShowSignUpGroup));
  if (!ShowSignUpGroup)
    lkSignupGroup->setToolTip(MyUrl::NotSetHint);
  connect(lkSignupGroup, &QPushButton::clicked, this, [this] {
    if (ShowSignUpGroup)
      ShowSignUpGroup(Values.cbbGroup);
  });
  connect(cbbIP, &QComboBox::activated, this, [this](int Index) {
    Edited([&] { Values.cbbIP = cbbIP->itemText(Index).toStdString(); });
  });

  connect(tbtnAddFolder, &QAction::triggered, this, &TfrmSetting::AddFolderClick);
  connect(tbtnManuallyInput, &QAction::triggered, this, &TfrmSetting::ManuallyInputClick);
  connect(tbtnRemove, &QAction::triggered, this, &TfrmSetting::RemoveClick);
  connect(lvSharePath, &QTreeWidget::itemSelectionChanged, this,
          &TfrmSetting::RefreshShareButtons);

  // A tab change made by ShowPageAndFocus is ignored here, so just a change by the user is
  // remembered as the active page.
  connect(PcMain, &QTabWidget::currentChanged, this, [this](int Index) {
    if (!IsShowing && Index >= 0)
      Values.ActivePage = static_cast<TSettingPage>(Index);
  });
  connect(btnApply, &QPushButton::clicked, this, &TfrmSetting::ApplyClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSetting::OkClick);
  // Esc and the window's close button also end in QDialog's virtual reject, so they take the same
  // path as Cancel.
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSetting::reject);
}

// ---- showing -----------------------------------------------------------------------

void TfrmSetting::ShowSetting() {
  // An open window gets no new show event, so it is redrawn here and brought to the front, without
  // ResetShowState or a new space measurement. For a hidden window, show leads to showEvent, which
  // does the filling.
  if (isVisible()) {
    ShowValues();
    FormUtil::ForceForegroundWindow(this);
    return;
  }
  show();
  raise();
  activateWindow();
}

void TfrmSetting::ShowResetCloudID() {
  // Comes before ShowSetting because showing ends in ShowPageAndFocus, which uses up the focus
  // request in Values.
  Api.FocusCloudID();
  ShowSetting();
}

void TfrmSetting::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The state is reset before ShowValues so that the controls are drawn from the reset values.
  // Space is measured last, for the paths just listed.
  Api.ResetShowState();
  ShowValues();
  MeasureSpace();
}

// Copies all of Values to the controls with IsShowing on. The flag goes off before
// ShowPageAndFocus, which raises it itself just for the tab change.
void TfrmSetting::ShowValues() {
  IsShowing = true;
  chkShowAppExistDialog->setChecked(Values.chkShowAppExistDialog);
  chkRunAppStartup->setChecked(Values.chkRunAppStartup);
  ShowHintCheckbox->setChecked(Values.ShowHintCheckbox);
  chkSendReport->setChecked(Values.chkSendReport);
  SetText(edtPcName, Values.edtPcName);
  SetText(edtPcID, Values.edtPcID);

  ShowNetworkConn();
  QStringList ips;
  for (const std::string &ip : Values.cbbIPItems)
    ips << Qs(ip);
  FillItems(cbbIP, ips);
  // An address no longer among the items gives -1 and a blank combo; Values.cbbIP keeps the old
  // address until the user picks another.
  cbbIP->setCurrentIndex(cbbIP->findText(Qs(Values.cbbIP), Qt::MatchExactly));
  SetText(edtPort, Values.edtPort);
  SetText(edtInternetPort, Values.edtInternetPort);
  SetText(edtInternetIp, Values.edtInternetIp);

  ShowSecurity();
  ShowSharePaths();

  chkBackupingHint->setChecked(Values.chkBackupingHint);
  chkBackupedHint->setChecked(Values.chkBackupedHint);
  chkRestoringHint->setChecked(Values.chkRestoringHint);
  chkRestoredHint->setChecked(Values.chkRestoredHint);
  seHintTime->setValue(Values.seHintTime);
  CheckBoxEmail->setChecked(Values.CheckBoxEmail);
  SetText(EditEmail, Values.EditEmail);

  ShowApply();
  IsShowing = false;
  ShowPageAndFocus();
}

void TfrmSetting::ShowNetworkConn() {
  // ShowValues calls this with the flag already on and has more controls to fill afterwards.
  // Restoring the old value instead of clearing it keeps seHintTime's setValue there from counting
  // as an edit.
  const bool wasShowing = IsShowing;
  IsShowing = true;
  const int mode = static_cast<int>(Values.cbbNetworkMode);
  if (cbbNetworkMode->currentIndex() != mode)
    cbbNetworkMode->setCurrentIndex(mode);
  pcNetworkConn->setCurrentIndex(mode);

  QStringList groups;
  for (const TNetworkGroupInfo &item : Values.cbbGroupItems)
    groups << Qs(item.GroupName);
  FillItems(cbbGroup, groups);
  ShowComboText(cbbGroup, Qs(Values.cbbGroup));
  SetText(edtGroupPassword, Values.edtGroupPassword);
  btnDeleteGroup->setVisible(Values.btnDeleteGroupVisible);

  QStringList computers;
  for (const TNetworkPcConnInfo &item : Values.cbbConnToPcItems)
    computers << Qs(item.Domain);
  FillItems(cbbConnToPc, computers);
  ShowComboText(cbbConnToPc, Qs(Values.cbbConnToPc));
  SetText(edtConnToPcPort, Values.edtConnToPcPort);
  btnDeleteConnToPc->setVisible(Values.btnDeleteConnToPcVisible);
  IsShowing = wasShowing;
}

void TfrmSetting::ShowSecurity() {
  chkIsCloudID->setChecked(Values.chkIsCloudID);
  SetText(edtCloudIDNum, Values.edtCloudIDNum);
  // The ID's text stays in the field when the option is off; it is just greyed out with its
  // labels.
  for (QWidget *control : std::initializer_list<QWidget *>{lbCloudIDNum, edtCloudIDNum, lbCloudIDText})
    control->setEnabled(Values.chkIsCloudID);
  lbReqCloudIDNum->setVisible(Values.lbReqCloudIDNumVisible);
}

void TfrmSetting::ShowSharePaths() {
  // A path without a measured space gets an empty cell.
  auto spaceOf = [this](const std::string &Path) {
    auto found = Values.SharePathSpace.find(Path);
    return found == Values.SharePathSpace.end() ? QString() : Qs(found->second);
  };
  // The rows are rebuilt only if the paths differ in number, text or order. When just new space
  // figures arrive, the rows stay and so does the user's selection. Two rows against three paths,
  // for instance, fail the count test, and the loop that indexes both lists is not entered.
  bool isSame = lvSharePath->topLevelItemCount() == static_cast<int>(Values.lvSharePath.size());
  for (int i = 0; isSame && i < lvSharePath->topLevelItemCount(); ++i)
    isSame = lvSharePath->topLevelItem(i)->text(0) == Qs(Values.lvSharePath[static_cast<size_t>(i)]);
  if (!isSame) {
    lvSharePath->clear();
    for (const std::string &path : Values.lvSharePath) {
      auto *row = new QTreeWidgetItem(lvSharePath, {Qs(path), QString()});
      row->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
  }
  // Column 1 is rewritten for old and new rows alike, looked up by the path in column 0.
  for (int i = 0; i < lvSharePath->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = lvSharePath->topLevelItem(i);
    row->setText(1, spaceOf(row->text(0).toStdString()));
  }
  // Rebuilding the rows drops the selection, so the state of Remove is worked out again.
  RefreshShareButtons();
}

void TfrmSetting::ShowApply() { btnApply->setEnabled(Values.IsApplyEnabled); }

void TfrmSetting::ShowPageAndFocus() {
  QWidget *page = getPage(Values.ActivePage);
  if (page && PcMain->currentWidget() != page) {
    // Keeps the currentChanged handler from treating this switch as the user's.
    IsShowing = true;
    PcMain->setCurrentWidget(page);
    IsShowing = false;
  }
  if (Values.FocusControl.empty())
    return;
  // The control is found by its object name anywhere in the dialog, so renaming an object also
  // means changing the name that is put in FocusControl.
  if (auto *control = findChild<QWidget *>(Qs(Values.FocusControl))) {
    if (control->isEnabled())
      control->setFocus();
  }
  // Cleared even if the control was missing or disabled, so a request is tried once and does not
  // move the focus at a later redraw.
  Values.FocusControl.clear();
}

// QTabWidget returns null for an index without a page, hence the caller's test.
QWidget *TfrmSetting::getPage(TSettingPage Page) const {
  return PcMain->widget(static_cast<int>(Page));
}

void TfrmSetting::RefreshShareButtons() {
  tbtnRemove->setEnabled(!lvSharePath->selectedItems().isEmpty());
}

void TfrmSetting::MeasureSpace() { SpaceMeter.Start(Values.lvSharePath); }

// ---- edits and buttons ---------------------------------------------------------------

void TfrmSetting::Edited(const std::function<void()> &Write) {
  // While the window is being filled, the write is dropped whole. Otherwise Write changes Values
  // first, then SetChanged tells Api, and last the Apply button is redrawn from Values. Write is
  // run at once and not kept, which lets callers pass lambdas that capture by reference.
  if (IsShowing)
    return;
  Write();
  Api.SetChanged();
  ShowApply();
}

void TfrmSetting::ApplyClick() {
  Api.ApplyClick();
  // Redraws because Api may have changed Values, including the page and control to go to.
  ShowValues();
}

void TfrmSetting::OkClick() {
  // On false the window stays open and is redrawn, so that a page or focus request left in Values
  // takes effect. On true it closes through accept, which does not pass through reject and its
  // CancelClick.
  if (Api.OkClick()) {
    accept();
    return;
  }
  ShowValues();
}

// CancelClick runs first and the controls are redrawn from what it leaves in Values, so the hidden
// window does not keep abandoned text. The base call then closes it.
void TfrmSetting::reject() {
  Api.CancelClick();
  ShowValues();
  QDialog::reject();
}

void TfrmSetting::AddSharePath(const QString &Path) {
  // cleanPath makes different spellings of a folder alike before Api sees them:
  // "C:/Data/../Share/" becomes "C:/Share". Space is measured again just when Api reports the path
  // as added; the list and the Apply button are refreshed either way.
  if (Api.AddSharePath(QDir::cleanPath(Path).toStdString()))
    MeasureSpace();
  ShowSharePaths();
  ShowApply();
}

void TfrmSetting::AddFolderClick() {
  const QString folder = MyBackupDialogs::ChooseFolder(this, SelectShareTitle, QString());
  // An empty name means that no folder was chosen.
  if (!folder.isEmpty())
    AddSharePath(folder);
}

void TfrmSetting::ManuallyInputClick() {
  // The clipboard's text is offered as the starting value if it names something that exists;
  // otherwise the prompt starts empty. InputText takes text as its start value, and the same
  // variable is read as the answer afterwards.
  QString text = QApplication::clipboard()->text().trimmed();
  if (!IsExistingPath(text))
    text.clear();
  if (!MyBackupDialogs::InputText(this, ManuallyInputTitle, ManuallyInputPrompt, text))
    return;
  AddSharePath(text.trimmed());
}

void TfrmSetting::RemoveClick() {
  // The paths are copied out of the rows first, because ShowSharePaths deletes the row items when
  // it rebuilds the list.
  std::vector<std::string> chosen;
  for (QTreeWidgetItem *row : lvSharePath->selectedItems())
    chosen.push_back(row->text(0).toStdString());
  // With nothing selected the question is not even asked. After removal no new measurement is
  // needed, as the figures for the remaining paths are still in Values.
  if (chosen.empty() || !MyMessageBox::ShowRemoveComfirm())
    return;
  Api.RemoveSharePaths(chosen);
  ShowSharePaths();
  ShowApply();
}

void TfrmSetting::DropPaths(const QStringList &Paths) {
  // Drops count on the Share page alone. Each path goes through AddSharePath by itself, so one
  // that Api turns down does not stop the rest.
  if (PcMain->currentWidget() != tsShare)
    return;
  for (const QString &path : Paths)
    AddSharePath(path);
  FormUtil::ForceForegroundWindow(this);
}

void TfrmSetting::dragEnterEvent(QDragEnterEvent *event) {
  // Qt delivers the drop only to a widget that accepted the drag on entry, so other pages and data
  // without URLs are turned away here.
  if (event->mimeData()->hasUrls() && PcMain->currentWidget() == tsShare)
    event->acceptProposedAction();
}

void TfrmSetting::dropEvent(QDropEvent *event) {
  // The handle turns the dropped data into a list of paths, and DropPaths checks the page again
  // before using them.
  TDropFileHandle drop(event->mimeData());
  event->acceptProposedAction();
  DropPaths(drop.FilePathList);
}

} // namespace vm
