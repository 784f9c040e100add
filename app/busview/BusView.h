#pragma once

// The bus view: a window of its own, not modal, with one row per station of
// the bus (the last scan's, or a list typed in), their configurations and
// live readings, the settings that differ from a reference row marked.

#include "app/busview/BusModel.h"
#include "bus/BusLog.h"
#include "bus/BusScheduler.h"
#include "platform/Platform.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class BusTrendWindow;

class BusView final : public QWidget {
  Q_OBJECT
 public:
  // `table` and `rounds` outlive the view.
  BusView(bus::BusTable& table, bus::BusScheduler& rounds, MessageBoxService& messages, QWidget* parent = nullptr);
  ~BusView() override;

  // The rows; the list box shows them as a list ("1-3,5").
  void SetStations(const std::vector<int>& stations);
  // Reads the list box: false, with the reason below the table, for a text that is no list.
  bool ApplyStationList();
  void ChooseReference(int station);
  // The selected rows (all when none is) as tab-separated text, to the clipboard.
  void Copy();
  // The table as CSV to `path`; false, with a box naming the reason, when it cannot be written.
  bool ExportCsv(const QString& path);
  // What "导出CSV" asks for the path with; empty: cancelled.
  using FileChooser = std::function<QString(const QString& suggested)>;
  void SetFileChooser(FileChooser chooser) { choose_ = std::move(chooser); }

  // "记录...": every live round to `path`, one row per station; false, with a
  // box naming the reason, when it cannot be opened.
  bool StartLog(const QString& path, CsvLog::Mode mode);
  void StopLog();
  bool Logging() const { return log_.IsOpen(); }
  QString LogPath() const { return log_.Path(); }
  // "曲线": the trend of `stations` (the selected rows when empty, else all).
  void ShowTrend(const std::vector<int>& stations = {});
  // The stations the trend shows; empty while it has never been shown.
  std::vector<int> TrendStations() const;
  BusTrendWindow* Trend() const { return trend_.get(); }
  // The selected rows' stations, in table order.
  std::vector<int> SelectedStations() const;

  BusModel& Model() { return model_; }
  QTableView* View() const { return view_; }
  QLineEdit* StationsBox() const { return stations_; }
  QPushButton* ReadAllButton() const { return readAll_; }
  QCheckBox* LiveBox() const { return live_; }
  QLabel* Note() const { return note_; }
  QPushButton* LogButton() const { return logButton_; }
  QPushButton* TrendButton() const { return trendButton_; }

 signals:
  // The user selected a row.
  void StationChosen(int station);

 protected:
  // Closed, it reads no more: the line is the main window's again.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillReferenceList();
  void FitColumns();
  void ShowState();
  void Say(const QString& text, bool problem);
  void OnRoundEnded();

  bus::BusScheduler& rounds_;
  MessageBoxService& messages_;
  BusModel model_;
  FileChooser choose_;
  QLineEdit* stations_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* readAll_ = nullptr;
  QCheckBox* live_ = nullptr;
  QComboBox* reference_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* export_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* logButton_ = nullptr;
  QPushButton* trendButton_ = nullptr;
  bus::BusLog log_;
  std::unique_ptr<BusTrendWindow> trend_;
};
