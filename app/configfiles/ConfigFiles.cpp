/*
 * Copies one module's configuration into a JSON file and back, its requests sharing the line with
 * the live scheduler's. Save and Load both check the port and the station, ask for a path and read
 * the module first. Save then writes the file in its callback; Load goes on through Loaded, where
 * the plan is reviewed, to Applied, which reports the result. Once busy_ is set, every path must
 * reach End, or no later Save or Load starts.
 */
#include "app/configfiles/ConfigFiles.h"

#include "config/ConfigJson.h"
#include "device/Catalogue.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"
#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

ConfigFiles::ConfigFiles(WindowExchange& exchange, LiveScheduler& live, Platform platform, QObject* parent)
    : QObject(parent), exchange_(exchange), platform_(platform), access_(live, exchange.ReplyTimeoutMs()) {}

ConfigFiles::~ConfigFiles() = default;

QString ConfigFiles::FileName(int station, std::optional<std::int32_t> id) {
  return id ? QStringLiteral("tavrin-station%1-ID%2.json").arg(station).arg(*id)
            : QStringLiteral("tavrin-station%1.json").arg(station);
}

void ConfigFiles::Tell(const QString& text) { platform_.messages.Show(text, QString(), true); }

void ConfigFiles::End() {
  busy_ = false;
  emit Finished();
}

// Shows the box itself, so on nullopt the callers just return. They carry the number on from here,
// so editing the address while requests run does not redirect them.
std::optional<int> ConfigFiles::Station() {
  if (!exchange_.PortOpen()) {
    Tell(QCoreApplication::translate("RequestCycle", "串口未打开!"));
    return std::nullopt;
  }
  // A configuration belongs to one module: not station 0, which every module answers.
  const std::optional<std::int64_t> n =
      WholeFromText(exchange_.Snapshot().Slaveaddr, 1, modbus::kFirstStation, modbus::kLastStation);
  if (!n) {
    Tell(tr("地址: 请输入 %1 到 %2 之间的数值").arg(modbus::kFirstStation).arg(modbus::kLastStation));
    return std::nullopt;
  }
  return static_cast<int>(*n);
}

// An outcome other than Exception is reported as no reply.
QString ConfigFiles::Failure(const std::optional<config::Key>& at, const config::AccessReply& reply) const {
  const QString where = at ? config::KeyName(*at) : QString();
  if (reply.outcome == config::Outcome::Exception)
    return tr("%1 异常响应 (异常码 %2)").arg(where, TwoDigitHex(reply.exceptionCode));
  return tr("%1 无应答").arg(where);
}

void ConfigFiles::Save() {
  if (busy_) return;
  const std::optional<int> station = Station();
  if (!station || !chooseSave_) return;
  // The hardware ID is not known before the read, so the suggested name has the station alone:
  // station 5 gives tavrin-station5.json.
  const QString path = chooseSave_(FileName(*station, std::nullopt));
  if (path.isEmpty()) return;
  busy_ = true;
  Say(tr("保存配置: 正在读取站地址 %1").arg(*station));
  config::ReadConfiguration(
      access_, {*station, {}}, {}, [this, path, station = *station](const config::ReadOutcome& o) {
        // The whole configuration or nothing: a file that lacks a setting would not copy it.
        if (!o.Complete()) {
          Say(tr("保存配置: 站地址 %1: %2, 未保存")
                  .arg(station)
                  .arg(o.silentAt ? Failure(o.silentAt, {}) : Failure(o.refused, o.refusal)));
          End();
          return;
        }
        // QSaveFile replaces the old file only at commit, so a failure in any of the three steps
        // leaves an earlier file at this path as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(config::ToJsonText(o.config)) < 0 || !file.commit()) {
          Tell(tr("保存配置: %1: %2").arg(path, file.errorString()));
          End();
          return;
        }
        Say(tr("保存配置: 站地址 %1 (硬件ID %2) 已保存到 %3")
                .arg(station)
                .arg(o.config.Get(config::Setting::Id).value_or(0))
                .arg(QFileInfo(path).fileName()));
        End();
      });
}

void ConfigFiles::Load() {
  if (busy_) return;
  const std::optional<int> station = Station();
  if (!station || !chooseOpen_) return;
  const QString path = chooseOpen_();
  if (path.isEmpty()) return;
  // The file is read and checked before busy_ is set and before any request, so a bad file costs
  // no traffic and needs no End.
  const platform::FileRead read = platform::ReadFileBounded(path);
  if (!read.Ok()) {
    Tell(tr("载入配置: %1: %2").arg(path, platform::FileReadError(read)));
    return;
  }
  const config::StationFile file = config::ConfigurationForStation(read.bytes, *station);
  if (!file.Ok()) {
    Tell(tr("载入配置: %1: %2").arg(QFileInfo(path).fileName(), file.error));
    return;
  }
  busy_ = true;
  Say(tr("载入配置: 正在读取站地址 %1").arg(*station));
  config::ReadConfiguration(access_, {*station, {}}, {},
                            [this, path, file = file.config, station = *station](const config::ReadOutcome& o) {
                              Loaded(path, file, station, o);
                            });
}

void ConfigFiles::Loaded(const QString& path, const config::ModuleConfig& file, int station,
                         const config::ReadOutcome& module) {
  // Only silence ends the load here. A refused setting, which makes Save give up, goes on to
  // PlanLoad with what module.config holds.
  if (module.silentAt) {
    Say(tr("载入配置: 站地址 %1: %2, 未写入").arg(station).arg(Failure(module.silentAt, {})));
    End();
    return;
  }
  const config::LoadPlan plan = config::PlanLoad(module.config, file);
  // The review runs even for a plan that cannot be written, so the user sees the values that stop
  // it. Without a reviewer the load ends as cancelled.
  const std::optional<bool> withLine = review_ ? review_({plan, QFileInfo(path).fileName(), station}) : std::nullopt;
  if (!withLine || !plan.Writable()) {
    Say(plan.Writable() ? tr("载入配置: 已取消") : tr("载入配置: 文件中有不能写入的值, 未写入"));
    End();
    return;
  }
  // The plan the dialog showed is the one written.
  config::ApplyPlan(access_, {station, {}}, plan, *withLine,
                    [this, station](const config::ApplyOutcome& o) { Applied(station, o); });
}

void ConfigFiles::Applied(int station, const config::ApplyOutcome& o) {
  for (const config::Difference& d : o.differ)
    Say(tr("载入配置: %1: 写入 %2, 读回 %3")
            .arg(config::KeyName(d.key), config::ValueText(d.key.setting, d.file),
                 d.module ? config::ValueText(d.key.setting, *d.module) : QStringLiteral("-")));
  // written and differ are counted as separate lists: 5 settings read back alike and 2 differently
  // are reported as 7 written, 2 different. A failure takes precedence, and its text counts
  // written alone.
  QString text;
  if (o.failedAt)
    text = tr("站地址 %1: 写入 %2 项后, %3, 其余未写入")
               .arg(station)
               .arg(o.written.size())
               .arg(Failure(o.failedAt, o.failure));
  else if (!o.differ.empty())
    text = tr("站地址 %1: 写入 %2 项, %3 项读回不同")
               .arg(station)
               .arg(o.written.size() + o.differ.size())
               .arg(o.differ.size());
  else
    text = tr("站地址 %1: 写入 %2 项, 全部读回一致").arg(station).arg(o.written.size());
  Say(tr("载入配置: ") + text);
  // End comes after the box: should the box run an event loop, busy_ still refuses another Save or
  // Load.
  Tell(text);
  End();
}
