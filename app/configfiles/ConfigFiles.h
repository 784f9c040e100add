#pragma once

// "保存配置" and "载入配置": the current station's whole configuration to a
// file (dump's JSON, one file a module) and a file's configuration to the
// module, showing what would change first, writing only that, each read back.
// The line settings are written only when the user ticks it, last. No
// widgets: the window hands in its file dialogs and the review dialog.

#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowAccess.h"
#include "app/exchange/WindowExchange.h"
#include "config/LoadPlan.h"
#include "config/Transfer.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ConfigFiles : public QObject {
  Q_OBJECT
 public:
  // A file to write, from a suggested path; empty: cancelled.
  using SaveChooser = std::function<QString(const QString& suggested)>;
  // A file to read; empty: cancelled.
  using OpenChooser = std::function<QString()>;
  // What "载入配置" shows before it writes; nothing: cancelled, else whether
  // the line settings are to be written too.
  struct Review {
    const config::LoadPlan& plan;
    QString file;
    int station;
  };
  using Reviewer = std::function<std::optional<bool>(const Review&)>;

  // All borrowed; they outlive this.
  ConfigFiles(WindowExchange& exchange, LiveScheduler& live, Platform platform, QObject* parent = nullptr);
  ~ConfigFiles() override;

  void SetChoosers(SaveChooser save, OpenChooser open) {
    chooseSave_ = std::move(save);
    chooseOpen_ = std::move(open);
  }
  void SetReviewer(Reviewer reviewer) { review_ = std::move(reviewer); }

  // With the port open and a station in "地址" (1 to 247); else a box says what is missing.
  void Save();
  void Load();
  bool Busy() const { return busy_; }

  // "tavrin-station1-ID48879.json".
  static QString FileName(int station, std::optional<std::int32_t> id);

  // The owner its requests carry on the live scheduler's line.
  const void* Sender() const { return &access_; }

 signals:
  // Once each Save or Load has ended (written, refused, cancelled or failed).
  void Finished();

 private:
  std::optional<int> Station();
  void Say(const QString& line) { exchange_.AddMonitorLine(line); }
  void Tell(const QString& text);
  void End();
  QString Failure(const std::optional<config::Key>& at, const config::AccessReply& reply) const;
  void Loaded(const QString& path, const config::ModuleConfig& file, int station, const config::ReadOutcome& module);
  void Applied(int station, const config::ApplyOutcome& outcome);

  WindowExchange& exchange_;
  Platform platform_;
  WindowAccess access_;
  SaveChooser chooseSave_;
  OpenChooser chooseOpen_;
  Reviewer review_;
  bool busy_ = false;
};
