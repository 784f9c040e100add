#pragma once

// The commissioning window ("批量调试"): the run of commission/Run module
// after module on a port of its own, a large status for the module on the
// bench, the counts, and the report so far; the CSV, the HTML page and a PDF
// of it written after every module.
//
// The window opens the chosen port itself, and only while the main window's
// port is closed: the run changes the line's rate between the factory
// setting and the profile's from one request to the next, which the main
// window's exchange does not. Its requests wait on a worker thread
// (config::WorkerAccess), never on the interface thread.

#include "commission/Profile.h"
#include "commission/Report.h"
#include "commission/Run.h"
#include "platform/Platform.h"
#include "serial/TwoWire.h"

#include <QWidget>

#include <functional>
#include <memory>

class CalibrationDialog;
class PortTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
namespace config {
class WorkerAccess;
}

class CommissionWindow : public QWidget {
  Q_OBJECT
 public:
  // `mainPortOpen` tells whether the main window holds a port. The run's
  // steps and reasons and the certificate follow the installed language.
  CommissionWindow(Platform platform, PortTable& ports, std::function<bool()> mainPortOpen, QWidget* parent = nullptr);
  ~CommissionWindow() override;

  // What the file buttons ask with: the suggested path in, the chosen one
  // out, empty when the user cancels. `save`: a file to write.
  using FileChooser = std::function<QString(const QString& suggested, bool save)>;
  void SetFileChooser(FileChooser chooser) { choose_ = std::move(chooser); }
  // A port number's two-wire handling (the main window's "线路选项"); none: a plain line.
  void SetTwoWire(std::function<line::TwoWire(int port)> twoWire) { twoWire_ = std::move(twoWire); }
  // The system's dialogs over `parent`.
  static FileChooser Dialogs(QWidget* parent);
  // Asked at the first run of a batch: who runs it, `remembered` offered;
  // nullopt when the user cancels.
  using OperatorAsker = std::function<std::optional<QString>(const QString& remembered)>;
  void SetOperatorAsker(OperatorAsker asker) { askOperator_ = std::move(asker); }
  static OperatorAsker OperatorDialog(QWidget* parent);
  QString OperatorName() const { return info_.operatorName; }

  // The port list again from the table; `preferred` (a port number) is chosen when listed.
  void RefreshPorts(int preferred = 0);
  // Reads the profile: the next address becomes its plan's first, the batch
  // name its own when none is typed. False, with a message, when refused.
  bool LoadProfile(const QString& path);
  void SetReportPath(const QString& path);

  // Starts the run; false, with a message, when something is missing or the
  // main window's port is open. The port is opened on the worker, the run
  // begins once it is.
  bool Start();
  void Stop();
  bool Running() const { return running_; }
  // "线损校准...": the calibration of a channel of the module on the bench, on
  // the chosen port; refused, with a message, while a run or the main window
  // holds a port. The dialog, or nullptr.
  CalibrationDialog* OpenCalibration();

  QString StatusText() const;
  QString DetailText() const;
  QString CountText() const;
  QString PdfPath() const;
  QString HtmlPath() const;
  QTableWidget* Table() const { return table_; }
  int NextAddress() const;

 signals:
  // A module has its row in the report files and the table.
  void ModuleDone();
  // The run has ended (stopped, refused a module, the plan used up, or the port did not open).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Look { Idle, Waiting, Working, Pass, Fail, Stopped };
  // `fillFields`: the next address and the batch name from the profile.
  bool ReadProfileFile(const QString& path, bool fillFields);
  void Show(Look look, const QString& status, const QString& detail);
  void OnOpened(bool ok, const QString& reason);
  void OnStateChanged();
  void OnModuleFinished(const commission::ModuleResult& r);
  void OnFinished();
  void AddRow(const QStringList& cells);
  bool WritePdf();
  void SetEditable(bool on);
  void ChooseProfile();
  void ChooseReport();

  Platform platform_;
  PortTable& ports_;
  std::function<bool()> mainPortOpen_;
  FileChooser choose_;
  std::function<line::TwoWire(int port)> twoWire_;
  OperatorAsker askOperator_;

  QComboBox* port_ = nullptr;
  QLineEdit* profileEdit_ = nullptr;
  QPushButton* profileButton_ = nullptr;
  QSpinBox* nextAddress_ = nullptr;
  QLineEdit* batchEdit_ = nullptr;
  QLineEdit* reportEdit_ = nullptr;
  QPushButton* reportButton_ = nullptr;
  QLabel* printable_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* detail_ = nullptr;
  QLabel* counts_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* calibrate_ = nullptr;

  std::optional<commission::Profile> profile_;
  QByteArray profileBytes_;
  QString profilePath_;
  commission::BatchInfo info_;
  commission::ReportFiles report_;
  std::unique_ptr<config::WorkerAccess> access_;
  std::unique_ptr<commission::CommissionRun> run_;
  bool running_ = false;
  bool showingResult_ = false;  // the last module's PASS / FAIL stays until the next is worked on
  int passed_ = 0, failed_ = 0;
};
