#pragma once
// Mono samples from one rate to another: below the target rate by straight
// lines between neighbouring inputs (the first output is the first input),
// at or above it by averaging the inputs that fall into each output slot
// (48 kHz to 16 kHz averages groups of three). The last, unfinished slot is
// never emitted.

#include <cstdint>

namespace kiv::os {

class MonoResampler {
 public:
  // A source rate of 0 counts as 1.
  MonoResampler(std::uint32_t source_rate, std::uint32_t target_rate);

  // Feeds one input sample; `emit(float)` gets every output it completes.
  template <class Emit>
  void push(float v, Emit&& emit) {
    if (m_interpolate)
      interpolate(v, emit);
    else
      average(v, emit);
  }

 private:
  template <class Emit>
  void interpolate(float v, Emit& emit) {
    if (!m_seen) {
      m_previous = v;
      m_seen = true;
    }
    while (m_position < 1.0) {
      emit(m_previous + (v - m_previous) * float(m_position));
      m_position += m_step;
    }
    m_position -= 1.0;
    m_previous = v;
  }

  template <class Emit>
  void average(float v, Emit& emit) {
    const std::uint64_t slot = m_input_index * m_target_rate / m_source_rate;
    ++m_input_index;
    if (slot > m_slot && m_count > 0) {
      emit(m_sum / float(m_count));
      m_slot = slot;
      m_count = 1;
      m_sum = 0;
    } else {
      ++m_count;
    }
    m_sum += v;
  }

  std::uint64_t m_source_rate;
  std::uint64_t m_target_rate;
  bool m_interpolate;
  // Interpolating.
  double m_position = 0;
  double m_step;
  float m_previous = 0;
  bool m_seen = false;
  // Averaging.
  std::uint64_t m_input_index = 0;
  std::uint64_t m_slot = 0;
  float m_sum = 0;
  std::uint64_t m_count = 0;
};

}  // namespace kiv::os
