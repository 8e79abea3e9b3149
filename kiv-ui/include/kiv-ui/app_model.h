#pragma once
// The one process-wide model the windows, panels and the exit hook share:
// a settings copy, the vault, two request bytes and the interface language,
// behind one mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "kiv-core/settings.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/ui_language.h"

namespace kiv::ui {

struct AppModelFields {
  core::Settings settings;
  core::Vault vault;
  // The tray request (mirrors the application's tray state when it
  // publishes its settings).
  std::uint8_t tray_request = 0;
  // Its meaning belongs to the windows that read it; start-up sets 0.
  std::uint8_t window_byte = 0;
  i18n::UiLanguage language = i18n::kEnglish;
};

class AppModel {
 public:
  // Holds the model's lock for as long as it lives.
  class Guard {
   public:
    AppModelFields* operator->() const { return m_fields; }
    AppModelFields& operator*() const { return *m_fields; }

   private:
    friend class AppModel;
    Guard(std::unique_lock<std::mutex> lock, AppModelFields& fields)
        : m_lock(std::move(lock)), m_fields(&fields) {}
    std::unique_lock<std::mutex> m_lock;
    AppModelFields* m_fields;
  };

  explicit AppModel(AppModelFields fields) : m_fields(std::move(fields)) {}

  Guard lock() { return Guard(std::unique_lock(m_mutex), m_fields); }
  // Nothing when another holder has the lock; the exit hook never waits.
  std::optional<Guard> try_lock() {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Guard(std::move(lock), m_fields);
  }

 private:
  std::mutex m_mutex;
  AppModelFields m_fields;
};

using SharedAppModel = std::shared_ptr<AppModel>;

inline AppModel::Guard lock_app_model(AppModel& model) {
  return model.lock();
}

}  // namespace kiv::ui
