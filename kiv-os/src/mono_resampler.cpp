#include "kiv-os/mono_resampler.h"

namespace kiv::os {

MonoResampler::MonoResampler(std::uint32_t source_rate, std::uint32_t target_rate)
    : m_source_rate(source_rate ? source_rate : 1),
      m_target_rate(target_rate),
      m_interpolate(m_source_rate < target_rate),
      m_step(double(m_source_rate) / double(target_rate ? target_rate : 1)) {}

}  // namespace kiv::os
