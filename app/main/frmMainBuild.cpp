// frmMain's controls: made from the layout's table, and connected to what they do.

#include "app/main/frmMain.h"

#include "app/busview/BusView.h"
#include "app/configfiles/ConfigFiles.h"
#include "app/exchange/LiveScheduler.h"
#include "app/configfiles/LoadConfigDialog.h"
#include "app/registers/RegisterWindow.h"
#include "app/exchange/WindowAccess.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/WindowExchange.h"
#include "app/trend/TrendWindow.h"
#include "TavrinVersion.h"
#include "app/look/Artwork.h"
#include "app/look/ClassicGroupFrame.h"
#include "app/look/Fonts.h"
#include "app/main/HelpWindow.h"
#include "app/main/MainLayout.h"
#include "app/look/Maker.h"
#include "app/look/Placement.h"
#include "app/main/SavedSettings.h"
#include "app/monitor/MonitorFeed.h"
#include "app/monitor/MonitorMenu.h"
#include "app/monitor/PlainTextMonitor.h"
#include "modbus/Codec.h"
#include "modbus/RequestCycle.h"
#include "serial/ExchangeTiming.h"
#include "serial/Line.h"
#include "serial/PortTable.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using layout::ControlSpec;
using layout::Kind;
using layout::Role;

namespace {

// The "Reset" buttons and what each puts into its own group.
struct ResetRule {
  // The buttons and targets are given by object name, as the layout's table names them;
  // ConnectControls looks both up once, so a renamed control needs its rule changed too.
  const char* button;
  const char* target;
  int listIndex;     // for a list, else -1
  const char* text;  // for a text box, else nullptr
};
// The click handler decides by the target's widget type, not by which field is filled in:
// Command28 sets the Meas_Range list to entry 0, while Command56 puts "3950" into the Array_Bx box
// and its -1 is not read.
constexpr ResetRule kResets[] = {
    {"Command28", "Meas_Range", 0, nullptr},
    {"Command56", "Array_Bx", -1, "3950"},
    {"Command19", "ERRoutdata", -1, "-204.8"},
};

}  // namespace

// Walks the table once, in its order, making one widget per row. A row's parent is looked up by
// name among the controls already made, so a group's row must come before the rows of what it
// holds. The shortcut members are filled in after the loop, and ConnectControls and
// ConnectLiveView rely on them and on the names, so this has to run before both.
void frmMain::BuildControls() {
  // The application's own palette is the reference for telling below whether a group's caption was
  // given a colour.
  const QPalette plain = QApplication::palette();
  for (const ControlSpec& s : layout::MainWindowControls()) {
    // A row without a parent name goes straight onto client_. Qt's parent owns the child, so no
    // widget made here is deleted by hand.
    QWidget* parent = s.parent.isEmpty() ? client_ : controls_.value(s.parent);
    Q_ASSERT(parent);
    QWidget* w = nullptr;
    switch (s.kind) {
      case Kind::Group:
        w = new QGroupBox(s.text, parent);
        break;
      case Kind::Label: {
        auto* l = new QLabel(s.text, parent);
        l->setAlignment(Qt::AlignCenter);
        w = l;
        break;
      }
      case Kind::Button: {
        auto* b = new QPushButton(s.text, parent);
        // In a dialog an auto-default button can be pressed by Enter from another field; switched
        // off, typing Enter in a text box does not press one of these.
        b->setAutoDefault(false);
        w = b;
        break;
      }
      case Kind::CheckBox:
        w = new QCheckBox(s.text, parent);
        break;
      case Kind::TextBox: {
        auto* e = new QLineEdit(s.text, parent);
        e->setAlignment(Qt::AlignCenter);
        w = e;
        break;
      }
      case Kind::List: {
        auto* c = new QComboBox(parent);
        c->setEditable(false);
        c->addItems(s.items);
        // Adding items to an empty list makes Qt select the first one. Back at -1 the list shows
        // blank until a value is chosen or set.
        c->setCurrentIndex(-1);
        w = c;
        break;
      }
      case Kind::Monitor: {
        auto* m = new QPlainTextEdit(parent);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setPlainText(RequestCycle::InitialMonitorText());
        w = m;
        break;
      }
    }
    w->setObjectName(s.name);
    // A list shows its entries rather than s.text, so the entries are joined to the caption and
    // the font is judged on both together.
    w->setFont(WithVisibleGlyphs(layout::FontOf(s.face), s.text + s.items.join(QString())));
    w->setGeometry(s.place);
    if (!s.toolTip.isEmpty()) w->setToolTip(s.toolTip);
    // A row without a colour leaves the palette as inherited.
    if (s.colour.isValid()) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, s.colour);
      // Styles take a group's caption colour from Text or WindowText.
      if (s.kind == Kind::Group) p.setColor(QPalette::Text, s.colour);
      w->setPalette(p);
    }
    // The cast gives null for a parent that is not a group box, so the three adjustments below
    // apply only to controls inside a group.
    if (auto* group = qobject_cast<QGroupBox*>(parent)) {
      // A coloured caption is the caption's alone, not its controls'.
      if (group->palette().color(QPalette::Text) != plain.color(QPalette::Text) && !s.colour.isValid()) {
        // A child takes its palette from its parent, so under a coloured group both roles are put
        // back to the application's. A control with a colour of its own was dealt with above and
        // is left out by the test.
        QPalette p = w->palette();
        p.setColor(QPalette::Text, plain.color(QPalette::Text));
        p.setColor(QPalette::WindowText, plain.color(QPalette::WindowText));
        w->setPalette(p);
      }
      // A control on the border line hides the line behind it.
      if (s.place.top() == 0) w->setAutoFillBackground(true);
      // A group's tooltip belongs to the group, not to its controls.
      if (!group->toolTip().isEmpty() && s.toolTip.isEmpty()) w->installEventFilter(this);
    }
    // A child hidden explicitly stays hidden when the window is shown; the others appear together
    // with it.
    if (s.hidden) w->setVisible(false);
    // Entered under its name only now, when it is finished; from here on later rows can name it as
    // their parent.
    controls_.insert(s.name, w);
    // The enum's value is the index into the array. Field::None marks a control that stands for no
    // field and takes no slot.
    if (s.field != Field::None) fieldControls_[static_cast<std::size_t>(s.field)] = w;
  }

  // Pointers to the same widgets controls_ holds, kept so that the window's other methods need no
  // lookup by name. The strings must match the table's names exactly.
  comboPort_ = List(QStringLiteral("ComboPort"));
  combt_ = List(QStringLiteral("Combt"));
  stopBit_ = List(QStringLiteral("StopBit"));
  parity_ = List(QStringLiteral("Parity"));
  cmdOpenPort_ = Button(QStringLiteral("cmdOpenPort"));
  cmdClosePort_ = Button(QStringLiteral("cmdClosePort"));
  command1_ = Button(QStringLiteral("Command1"));
  slaveaddr_ = TextBox(QStringLiteral("Slaveaddr"));
  chx_ = List(QStringLiteral("CHx"));
  bt_ = List(QStringLiteral("bt"));
  tempHigh_ = CheckBox(QStringLiteral("temp_High"));
  tempFloat_ = CheckBox(QStringLiteral("temp_float"));
  floatR_ = CheckBox(QStringLiteral("float_R"));
  txtMonitor_ = qobject_cast<QPlainTextEdit*>(Control(QStringLiteral("txtMonitor")));
}

// Goes through the table a second time and gives each button the action of its role, then adds the
// connections that concern particular controls: the resets, the resolution pair, the shortcuts and
// the context menu. A new role needs a case here, or its button does nothing when pressed.
void frmMain::ConnectControls() {
  for (const ControlSpec& s : layout::MainWindowControls()) {
    if (s.kind != Kind::Button) continue;
    QPushButton* b = Button(s.name);
    switch (s.role) {
      case Role::Request:
        // All request buttons share one handler, which tells them apart by name. The name is
        // captured by copy, so the connection does not depend on the table's row.
        connect(b, &QPushButton::clicked, this, [this, name = s.name] { OnRequestButton(name); });
        break;
      case Role::Detect:
        connect(b, &QPushButton::clicked, this, &frmMain::OnDetectButton);
        break;
      case Role::OpenPort:
        connect(b, &QPushButton::clicked, this, &frmMain::OnOpenPortClicked);
        break;
      case Role::ClosePort:
        connect(b, &QPushButton::clicked, this, &frmMain::OnClosePortClicked);
        break;
      case Role::ClearMonitor:
        connect(b, &QPushButton::clicked, this, [this] {
          // Tested at the click, not when connecting, since exchange_ can be null while the button
          // is there.
          if (exchange_) exchange_->ClearMonitor();
        });
        break;
      case Role::Trend:
        connect(b, &QPushButton::clicked, this, &frmMain::ShowTrend);
        break;
      case Role::Log:
        connect(b, &QPushButton::clicked, this, &frmMain::OnLogClicked);
        break;
      case Role::Search:
        connect(b, &QPushButton::clicked, this, &frmMain::SearchPorts);
        break;
      case Role::Scan:
        connect(b, &QPushButton::clicked, this, &frmMain::ToggleScan);
        break;
      case Role::Help:
        connect(b, &QPushButton::clicked, this, &frmMain::ShowHelp);
        break;
      case Role::Commission:
        connect(b, &QPushButton::clicked, this, &frmMain::CommissionPressed);
        break;
      case Role::Bus:
        connect(b, &QPushButton::clicked, this, &frmMain::ShowBusView);
        break;
      case Role::SaveConfig:
        connect(b, &QPushButton::clicked, this, &frmMain::SaveConfiguration);
        break;
      case Role::LoadConfig:
        connect(b, &QPushButton::clicked, this, &frmMain::LoadConfiguration);
        break;
      // Reset buttons get their connection from kResets after this loop, by name, so a new one
      // needs a rule there as well as its role.
      case Role::Reset:
      case Role::None:
        break;
    }
  }

  for (const ResetRule& r : kResets) {
    QWidget* target = Control(QString::fromLatin1(r.target));
    // The rule is captured by value and the target as a pointer. Both the button and the target
    // belong to the window, so neither outlives the other for long, and `this` as context ends the
    // connection with the window.
    connect(Button(QString::fromLatin1(r.button)), &QPushButton::clicked, this, [target, r] {
      if (auto* list = qobject_cast<QComboBox*>(target))
        list->setCurrentIndex(r.listIndex);
      else if (auto* box = qobject_cast<QLineEdit*>(target))
        box->setText(QString::fromLatin1(r.text));
    });
  }

  // At most one resolution: ticking one clears the other. Only the user's
  // clicks count, and clearing one leaves the other alone.
  connect(tempHigh_, &QCheckBox::clicked, this, [this](bool ticked) {
    // Qt sends clicked for the user's action and not for setChecked, so clearing the other box
    // here does not start its handler in turn.
    if (ticked && tempFloat_->isChecked()) tempFloat_->setChecked(false);
  });
  connect(tempFloat_, &QCheckBox::clicked, this, [this](bool ticked) {
    if (ticked && tempHigh_->isChecked()) tempHigh_->setChecked(false);
  });

  // The guard sees every change, by the user or by a reply, and the moment
  // the focus leaves the list.
  connect(bt_, &QComboBox::currentIndexChanged, this, &frmMain::GuardBaudList);
  bt_->installEventFilter(this);

  // "查找" can be pressed when "自动查找" can.
  cmdSearch_ = Button(QStringLiteral("cmdSearch"));
  cmdScan_ = Button(QStringLiteral("cmdScan"));
  // Copied while the caption is still the table's own.
  scanIdleText_ = cmdScan_->text();
  command1_->installEventFilter(this);
  // A shortcut belongs to the window and by Qt's default works only while that window is the
  // active one.
  connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, &frmMain::SearchPorts);
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &frmMain::ShowHelp);
  // The configuration files on the keys every program saves and opens with,
  // under their buttons and in the window's context menu; the bus view and
  // the commissioning window beside F5 and F6.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
          &frmMain::SaveConfiguration);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated, this,
          &frmMain::LoadConfiguration);
  connect(new QShortcut(QKeySequence(Qt::Key_F7), this), &QShortcut::activated, this, &frmMain::ShowBusView);
  connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, &frmMain::CommissionPressed);
  // With this policy the widget emits customContextMenuRequested at a right click in place of
  // handling a menu itself.
  client_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(client_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu can live on the stack because exec does not return until it is closed.
    QMenu menu(this);
    // Qt draws what follows the tab in the shortcut column. It is only text; the key itself is
    // served by the QShortcut above, so the two must be changed together.
    menu.addAction(tr("保存配置") + QStringLiteral("...\tCtrl+S"), this, &frmMain::SaveConfiguration);
    menu.addAction(tr("载入配置") + QStringLiteral("...\tCtrl+O"), this, &frmMain::LoadConfiguration);
    menu.addSeparator();
    menu.addAction(tr("寄存器表") + QStringLiteral("..."), this, &frmMain::ShowRegisters);
    menu.addAction(tr("线路选项") + QStringLiteral("..."), this, &frmMain::EditLineOptions);
    menu.addSeparator();
    menu.addAction(tr("保存工作区") + QStringLiteral("..."), this, &frmMain::SaveWorkspace);
    menu.addAction(tr("打开工作区") + QStringLiteral("..."), this, &frmMain::OpenWorkspace);
    // The position comes in client_'s coordinates, while exec wants the screen's.
    menu.exec(client_->mapToGlobal(at));
  });

  // The chosen entry's device, for the user who wonders which port is which.
  connect(comboPort_, &QComboBox::currentIndexChanged, this, &frmMain::ShowPortTip);
}

// Needs the controls from BuildControls. Both handlers test live_ when they run, so the
// connections can be made before there is a scheduler, and a change made until then does not reach
// it from here.
void frmMain::ConnectLiveView() {
  chkLive_ = CheckBox(QStringLiteral("chkLive"));
  cboLiveInterval_ = List(QStringLiteral("cboLiveInterval"));
  cmdLog_ = Button(QStringLiteral("cmdLog"));
  logIdleText_ = cmdLog_->text();
  // Entry i of the list gets element i of kLiveIntervalsMs as its data, so the array must follow
  // the order of the list's entries and be at least as long. LiveIntervalMs reads this data, never
  // the entry's text.
  for (int i = 0; i < cboLiveInterval_->count(); ++i) cboLiveInterval_->setItemData(i, layout::kLiveIntervalsMs[i]);
  // Moves the list off the blank -1 it was built with. Done before the connection below, so this
  // first choice does not call SetIntervalMs.
  cboLiveInterval_->setCurrentIndex(0);
  // toggled also fires when code changes the box, unlike clicked, so ticking it from the program
  // starts continuous reading as well.
  connect(chkLive_, &QCheckBox::toggled, this, [this](bool on) {
    if (live_) live_->SetContinuous(on);
  });
  connect(cboLiveInterval_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Index -1 means no entry; its data would convert to 0, which must not be passed on as an
    // interval.
    if (live_ && index >= 0) live_->SetIntervalMs(cboLiveInterval_->itemData(index).toInt());
  });
  // "扫描" as F6; Esc stops the scan too.
  connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, &frmMain::ToggleScan);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    // Only a flag is raised for a connection attempt in progress; StopScan is called whether or
    // not there is one.
    if (connecting_) connectCancelled_ = true;
    StopScan();
  });
}
