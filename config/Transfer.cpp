/*
 * Reads a module's settings and writes a load plan to it as chains of requests, one outstanding at
 * a time. Each chain keeps its state in a shared object that the pending callback owns, so it
 * lives on after ReadConfiguration or ApplyPlan has returned. A chain ends by calling done with
 * its outcome, either after the last key or row or at the failure that stops it.
 */
#include "config/Transfer.h"

#include <memory>

namespace config {

namespace {

// One chain of requests; each step's reply starts the next, so an access that
// answers at once and one that answers later are driven alike.
struct Reading : std::enable_shared_from_this<Reading> {
  // Held as a plain pointer, so the access must outlive the chain.
  ModuleAccess* access;
  Station at;
  std::vector<Key> keys;
  std::size_t next = 0;
  ReadOutcome outcome;
  std::function<void(const ReadOutcome&)> done;

  void Step() {
    if (next >= keys.size()) {
      done(outcome);
      return;
    }
    const Key key = keys[next];
    // Capturing self keeps the chain alive until the reply. If the access answers at once, Step()
    // nests one level deeper per key.
    access->Read(at.station, at.line, RegisterOf(key.setting, key.channel), RegisterCount(key.setting),
                 [self = shared_from_this(), key](const AccessReply& r) {
                   if (!modbus::Replied(r.outcome)) {
                     // No answer ends the whole read; the values gathered so far stay in the
                     // outcome.
                     self->outcome.silentAt = key;
                     self->done(self->outcome);
                     return;
                   }
                   if (r.outcome == Outcome::Exception) {
                     // A refused setting does not stop the read, and only the first refusal is
                     // kept.
                     if (!self->outcome.refused) {
                       self->outcome.refused = key;
                       self->outcome.refusal = r;
                     }
                   } else if (r.words.size() >= RegisterCount(key.setting)) {
                     // A reply with too few words leaves the setting unset, which PlanLoad treats
                     // as not read.
                     self->outcome.config.Set(key.setting, key.channel, ValueOfWords(key.setting, r.words));
                   }
                   ++self->next;
                   self->Step();
                 });
  }
};

struct Applying : std::enable_shared_from_this<Applying> {
  ModuleAccess* access;
  Station at;
  std::vector<LoadRow> rows;
  std::size_t next = 0;
  ApplyOutcome outcome;
  std::function<void(const ApplyOutcome&)> done;

  bool Failed(const AccessReply& r, const Key& key) {
    // Unlike in a read, an exception ends the chain here too. Rows already written stay on the
    // module and are listed in the outcome.
    if (r.outcome == Outcome::Answered) return false;
    outcome.failedAt = key;
    outcome.failure = r;
    done(outcome);
    return true;
  }

  void Step() {
    if (next >= rows.size()) {
      done(outcome);
      return;
    }
    const Key key = rows[next].key;
    const std::int32_t value = rows[next].fileValue;
    const std::uint16_t reg = RegisterOf(key.setting, key.channel);
    access->Write(at.station, at.line, reg, RegisterWords(key.setting, value),
                  [self = shared_from_this(), key, value, reg](const AccessReply& w) {
                    if (self->Failed(w, key)) return;
                    // The write's echo is not taken as proof: the register is read back and
                    // compared.
                    self->access->Read(self->at.station, self->at.line, reg, RegisterCount(key.setting),
                                       [self, key, value](const AccessReply& r) {
                                         if (self->Failed(r, key)) return;
                                         const std::int32_t got = ValueOfWords(key.setting, r.words);
                                         if (r.words.size() >= RegisterCount(key.setting) && got == value)
                                           self->outcome.written.push_back(key);
                                         else
                                           self->outcome.differ.push_back({key, got, value});
                                         ++self->next;
                                         self->Step();
                                       });
                  });
  }
};

}  // namespace

void ReadConfiguration(ModuleAccess& access, const Station& at, std::vector<Key> keys,
                       std::function<void(const ReadOutcome&)> done) {
  auto chain = std::make_shared<Reading>();
  chain->access = &access;
  chain->at = at;
  // An empty list means every setting, not none.
  chain->keys = keys.empty() ? AllKeys() : std::move(keys);
  chain->done = std::move(done);
  chain->Step();
}

void ApplyPlan(ModuleAccess& access, const Station& at, const LoadPlan& plan, bool withLine,
               std::function<void(const ApplyOutcome&)> done) {
  auto chain = std::make_shared<Applying>();
  chain->access = &access;
  chain->at = at;
  chain->done = std::move(done);
  chain->outcome.problems = plan.problems;
  // One problem blocks the whole plan, and done then runs before this function returns.
  if (!plan.Writable()) {
    chain->done(chain->outcome);
    return;
  }
  chain->rows = plan.WriteOrder(withLine);
  chain->Step();
}

void ApplyConfiguration(ModuleAccess& access, const Station& at, const ModuleConfig& module, const ModuleConfig& file,
                        bool withLine, std::function<void(const ApplyOutcome&)> done, const PlanOptions& options) {
  // The temporary plan is enough, since ApplyPlan copies its problems and rows into the chain.
  ApplyPlan(access, at, PlanLoad(module, file, options), withLine, std::move(done));
}

}  // namespace config
