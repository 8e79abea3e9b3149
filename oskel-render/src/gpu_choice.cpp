/*
 * Picks the GPU adapter to render with and opens a device on it. choose_gpu gathers plain facts
 * about the enumerated adapters and the environment's wishes, and decide_adapter turns these into
 * an index and a reason without touching the GPU. The facts keep the adapters' order, so one index
 * serves both lists. If the chosen adapter makes no device, choose_gpu tries the others in
 * enumeration order before it gives up.
 */
#include "oskel-render/gpu_choice.h"

#include "oskel-render/adapter_rank.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

// Folds ASCII letters alone. Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass
// through unchanged.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Checks the shape of the bytes: the lead byte gives the length, and the bytes after it must start
// with the bits 10. For C3 A9, C3 >> 5 is 6, so n is 2, and A9 >> 6 is 2, so the pair passes.
bool is_valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
  }
  return true;
}

// An unset variable and one that is not UTF-8 both come back as nullopt, so callers treat them
// alike. A variable set to nothing comes back as an engaged, empty string.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

// The layer's "request an adapter with a preference": the first candidate
// of the best rank for that preference.
std::optional<std::size_t> request(const std::vector<AdapterFacts>& adapters,
                                   gpu::PowerPreference preference) {
  std::optional<std::size_t> best;
  int best_rank = 100;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    if (!adapters[i].presents) continue;
    int rank = adapter_type_rank(adapters[i].type);
    // High performance swaps ranks 0 and 1 and leaves the later ranks where they are. Low power
    // and None both use the ranks unchanged.
    if (preference == gpu::PowerPreference::HighPerformance && rank <= 1) rank = 1 - rank;
    // The strict comparison keeps the earliest adapter among those of equal rank.
    if (rank < best_rank) {
      best_rank = rank;
      best = i;
    }
  }
  return best;
}

bool equal_ascii_nocase(const std::string& a, const std::string& b) {
  return lower(a) == lower(b);
}

const char* reason_text(ChoiceReason reason) {
  switch (reason) {
    case ChoiceReason::adapter_name:
      return kAdapterNameVariable;
    case ChoiceReason::power_preference:
      return kPowerPreferenceVariable;
    case ChoiceReason::compositor:
      return "the compositor's GPU";
    case ChoiceReason::lowest_power:
      return "lowest power";
  }
  return "";
}

}  // namespace

// The base set is all or nothing: one value below its threshold, say 4 colour attachments where 8
// are needed, drops the whole set to the downlevel limits. The texture sizes and offset alignments
// are then taken from the adapter in both cases.
gpu::Limits device_limits(const gpu::Limits& offered) {
  const bool full = offered.max_inter_stage_shader_variables >= 16 &&
                    offered.max_color_attachments >= 8 &&
                    offered.max_compute_workgroup_storage_size >= 16384;
  gpu::Limits limits = full ? gpu::Limits{} : gpu::downlevel_limits();
  // The renderer sizes its targets and uniform offsets by the adapter's own.
  limits.max_texture_dimension_1d = offered.max_texture_dimension_1d;
  limits.max_texture_dimension_2d = offered.max_texture_dimension_2d;
  limits.max_texture_dimension_3d = offered.max_texture_dimension_3d;
  limits.min_uniform_buffer_offset_alignment = offered.min_uniform_buffer_offset_alignment;
  limits.min_storage_buffer_offset_alignment = offered.min_storage_buffer_offset_alignment;
  return limits;
}

namespace {

std::mutex g_choice_mutex;            // adapter choices are serialised
std::atomic<bool> g_reported{false};  // the report is printed once per process

}  // namespace

// "none" yields an engaged value, unlike an unknown word. It therefore still settles the choice by
// rank in decide_adapter, while an unknown word lets the compositor's GPU be considered.
std::optional<gpu::PowerPreference> parse_power_preference(const std::string& value) {
  const std::string v = lower(value);
  if (v == "low") return gpu::PowerPreference::LowPower;
  if (v == "high") return gpu::PowerPreference::HighPerformance;
  if (v == "none") return gpu::PowerPreference::None;
  return std::nullopt;
}

// Tries the adapter name, then the power preference, then the compositor's bus, then lowest power.
// An index left empty means that no adapter could be picked; the reason is still filled in then.
ChoiceDecision decide_adapter(const std::vector<AdapterFacts>& adapters,
                              const ChoiceInputs& inputs) {
  ChoiceDecision d;
  if (inputs.adapter_name) {
    const std::string wanted = lower(*inputs.adapter_name);
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      // A case-insensitive substring is enough, and the first hit in enumeration order wins: "gpu
      // 7" matches "Example GPU 7".
      if (adapters[i].presents && lower(adapters[i].name).find(wanted) != std::string::npos) {
        d.index = i;
        d.reason = ChoiceReason::adapter_name;
        return d;
      }
    }
    // A name without a match does not end the search. The flag lets the caller print a notice
    // while the later rules choose.
    d.unmatched_name = true;
  }
  const auto preference = inputs.power ? parse_power_preference(*inputs.power) : std::nullopt;
  if (preference) {
    d.index = request(adapters, *preference);
    d.reason = ChoiceReason::power_preference;
    return d;
  }
  if (inputs.compositor_bus) {
    std::optional<std::size_t> any_backend;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      if (!adapters[i].presents || !equal_ascii_nocase(adapters[i].bus, *inputs.compositor_bus)) {
        continue;
      }
      // One card can appear once per backend with the same bus. Its Vulkan entry wins wherever it
      // stands in the list; otherwise the first entry seen on that bus is used.
      if (adapters[i].backend == "Vulkan") {
        d.index = i;
        d.reason = ChoiceReason::compositor;
        break;
      }
      if (!any_backend) any_backend = i;
    }
    if (!d.index && any_backend) {
      d.index = any_backend;
      d.reason = ChoiceReason::compositor;
    }
  }
  if (!d.index) {
    d.index = request(adapters, gpu::PowerPreference::LowPower);
    d.reason = ChoiceReason::lowest_power;
  }
  // Transparency check.
  if (d.index && inputs.has_surface && inputs.want_transparent &&
      (d.reason == ChoiceReason::compositor || d.reason == ChoiceReason::lowest_power) &&
      !adapters[*d.index].transparent) {
    const std::string chosen_bus = adapters[*d.index].bus;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      if (!adapters[i].presents || !adapters[i].transparent) continue;
      // With a known bus, just the other entries of the same card qualify. With an unknown bus,
      // adapters on other buses may be taken as well.
      if (!chosen_bus.empty() && adapters[i].bus != chosen_bus) continue;
      candidates.push_back(i);
    }
    // Lowest rank_key first; the stable sort leaves ties in enumeration order. With no candidates
    // the earlier choice stands, without transparency.
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
      return adapters[a].rank_key < adapters[b].rank_key;
    });
    if (!candidates.empty()) d.index = candidates.front();
  }
  return d;
}

std::string gpu_choice_report(const gpu::AdapterInfo& info, ChoiceReason reason,
                              const std::optional<std::string>& compositor_bus) {
  std::string line = "oskel: GPU " + info.name + " (kiv-gpu; " + info.backend + ", " +
                     gpu::device_type_name(info.device_type);
  if (!info.driver_info.empty()) line += ", " + info.driver_info;
  line += "): ";
  line += reason_text(reason);
  if (compositor_bus) line += "; compositor on " + *compositor_bus;
  return line;
}

std::optional<gpu::CompositeAlphaMode> transparent_alpha_mode(
    const std::vector<gpu::CompositeAlphaMode>& offered) {
  // The order of this list is the order of preference; the order in which the surface offers its
  // modes plays no part.
  for (auto mode : {gpu::CompositeAlphaMode::PreMultiplied, gpu::CompositeAlphaMode::PostMultiplied,
                    gpu::CompositeAlphaMode::Inherit}) {
    if (std::find(offered.begin(), offered.end(), mode) != offered.end()) return mode;
  }
  return std::nullopt;
}

std::optional<gpu::CompositeAlphaMode> transparent_alpha_mode(const gpu::Adapter& adapter,
                                                              const gpu::Surface& surface) {
  auto caps = adapter.surface_capabilities(surface);
  // Capabilities that cannot be read count as no transparency, not as an error.
  if (!caps) return std::nullopt;
  return transparent_alpha_mode(caps->alpha_modes);
}

kiv::Result<GpuChoice> choose_gpu(gpu::Instance& instance, const gpu::Surface* surface,
                                  gpu::Features wanted, bool transparent,
                                  std::optional<std::string> compositor_bus) {
  // Held until return, so enumeration, the decision and the device requests, retries included, run
  // for one caller at a time.
  std::lock_guard lock(g_choice_mutex);
  auto adapters = instance.enumerate_adapters();
  ChoiceInputs inputs;
  inputs.adapter_name = env(kAdapterNameVariable);
  inputs.power = env(kPowerPreferenceVariable);
  inputs.compositor_bus = compositor_bus;
  inputs.has_surface = surface != nullptr;
  inputs.want_transparent = transparent;
  std::optional<std::string_view> wanted_name;
  // This is a view into inputs.adapter_name, so that string must stay unchanged until the rank
  // keys have been computed.
  if (inputs.adapter_name) wanted_name = *inputs.adapter_name;
  std::vector<AdapterFacts> facts;
  std::size_t non_cpu = 0;
  for (const auto& a : adapters) {
    AdapterFacts f;
    f.name = a->info().name;
    f.backend = a->info().backend;
    f.type = a->info().device_type;
    f.bus = a->info().pci_bus_id;
    // Without a surface there is nothing to present to, so the adapters all pass here, and none is
    // marked transparent on the next line.
    f.presents = !surface || a->can_present(*surface);
    f.transparent = surface && f.presents && transparent_alpha_mode(*a, *surface).has_value();
    f.rank_key = adapter_rank_key(wanted_name, a->info());
    if (f.type != gpu::DeviceType::Cpu) ++non_cpu;
    facts.push_back(std::move(f));
  }
  const ChoiceDecision d = decide_adapter(facts, inputs);
  if (d.unmatched_name) {
    std::fprintf(stderr, "oskel: no GPU adapter matches %s=%s; choosing as usual\n",
                 kAdapterNameVariable, inputs.adapter_name->c_str());
  }
  if (!d.index) return kiv::fail(kiv::ErrorKind::unsupported, "no GPU adapter found");
  auto adapter = adapters[*d.index];

  const auto log = env(kGpuLogVariable);
  // A value other than "0" asks for the report, an empty one included.
  const bool asked = log && *log != "0";
  // Without such a request, the report appears if a name or the compositor steered the choice, or
  // a name found no match, and there were at least two non-CPU adapters to choose from.
  const bool choice_asks = (d.reason == ChoiceReason::adapter_name ||
                            d.reason == ChoiceReason::compositor || d.unmatched_name) &&
                           non_cpu >= 2;
  // The exchange comes last so that the once-per-process flag is spent just when the line will
  // really be printed.
  if ((asked || choice_asks) && !g_reported.exchange(true)) {
    std::fprintf(stderr, "%s\n",
                 gpu_choice_report(adapter->info(), d.reason, compositor_bus).c_str());
  }

  // The wanted features and timestamp queries, each only where offered.
  const auto descriptor = [&](const gpu::Adapter& a) {
    gpu::Features features = wanted;
    // Timestamp queries follow the adapter alone, whatever the caller wanted; shader_f64 needs
    // both the caller's wish and the adapter's support.
    features.timestamp_query = a.features().timestamp_query;
    features.shader_f64 = wanted.shader_f64 && a.features().shader_f64;
    return gpu::DeviceDescriptor{"oskel", features, device_limits(a.limits())};
  };
  auto device = adapter->request_device(descriptor(*adapter));
  if (device) return GpuChoice{adapter, *device, d.reason};
  const std::string first_error = "no GPU device: " + device.error().message;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    const auto& other = adapters[i];
    // Skips the adapter that just failed, and also a twin with the same name and backend.
    if (other->info().name == adapter->info().name &&
        other->info().backend == adapter->info().backend) {
      continue;
    }
    if (!facts[i].presents || (transparent && surface && !facts[i].transparent)) continue;
    auto retry = other->request_device(descriptor(*other));
    if (!retry) continue;
    std::fprintf(stderr, "oskel: %s (%s) made no device (%s); using %s\n",
                 adapter->info().name.c_str(), adapter->info().backend.c_str(), first_error.c_str(),
                 other->info().name.c_str());
    // The reason still describes the original decision, not the fallback. If the retries fail too,
    // the first adapter's error is the one returned.
    return GpuChoice{other, *retry, d.reason};
  }
  return kiv::fail(kiv::ErrorKind::unsupported, first_error);
}

}  // namespace oskel
