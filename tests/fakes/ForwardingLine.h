#pragma once

// A line that hands every call to the line it wraps, so that a test or a
// benchmark overrides only the calls it watches or spoils, and the rest (a
// pty's latency, a network line's far rate) stays the wrapped line's own.

#include "serial/Line.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ForwardingLine : public line::ByteLine {
 public:
  explicit ForwardingLine(std::unique_ptr<line::ByteLine> inner) : inner_(std::move(inner)) {}

  line::OpenResult Open() override { return inner_->Open(); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool Configure(const line::Settings& s) override { return inner_->Configure(s); }
  line::Settings CurrentSettings() const override { return inner_->CurrentSettings(); }
  bool SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) override {
    return inner_->SetModemLines(dtr, rts);
  }
  std::int64_t Read(char* buf, std::int64_t max) override { return inner_->Read(buf, max); }
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override {
    return inner_->Write(buf, len, timeoutMs);
  }
  bool WaitForBytes(int timeoutMs) override { return inner_->WaitForBytes(timeoutMs); }
  bool HungUp() const override { return inner_->HungUp(); }
  std::int64_t Buffered() const override { return inner_->Buffered(); }
  bool IsNetwork() const override { return inner_->IsNetwork(); }
  std::optional<std::int32_t> FarLineBaud() const override { return inner_->FarLineBaud(); }
  int ReceiveLatencyMs() const override { return inner_->ReceiveLatencyMs(); }
  QString Name() const override { return inner_->Name(); }
  QString ErrorString() const override { return inner_->ErrorString(); }
  void SetInterrupt(std::function<bool()> interrupted) override { inner_->SetInterrupt(std::move(interrupted)); }
  void SetArrival(std::function<void()> arrived) override { inner_->SetArrival(std::move(arrived)); }
  bool TellsArrival() const override { return inner_->TellsArrival(); }

 protected:
  line::ByteLine& Inner() const { return *inner_; }

 private:
  std::unique_ptr<line::ByteLine> inner_;
};
