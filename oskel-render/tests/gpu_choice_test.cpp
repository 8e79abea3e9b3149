/*
 * Checks how an adapter is picked from hand-written facts, how a real device is opened from that
 * choice, and how a converter divides colour by alpha. The table-driven cases need no GPU: facts
 * are built first, then given rank keys that depend on the same inputs passed to the decision, and
 * only then decided on. Two tests do open a device, and one of them expects llvmpipe to be the
 * driver chosen. That one also reads what the choice writes to stderr, which happens once per
 * process.
 */
#include "oskel-render/gpu_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "oskel-render/straight_alpha.h"
#include "render_fixture.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

// The rank key stays at its default here, so facts must pass through keyed before they are handed
// to decide_adapter.
AdapterFacts facts_of(std::string name, gpu::DeviceType type, std::string bus, bool transparent) {
  AdapterFacts f;
  f.name = std::move(name);
  f.type = type;
  f.bus = std::move(bus);
  f.transparent = transparent;
  return f;
}

// Each adapter keyed as the choice keys the adapters it enumerates, from the
// same name and kind of device.
std::vector<AdapterFacts> keyed(std::vector<AdapterFacts> facts, const ChoiceInputs& inputs) {
  // The facts came in by value, so this writes to a private copy and the caller's list keeps its
  // old keys.
  for (AdapterFacts& f : facts) {
    gpu::AdapterInfo info;
    info.name = f.name;
    info.device_type = f.type;
    // The key depends on the requested adapter name as well as on the device, so facts keyed for
    // one set of inputs must not be reused with another name.
    f.rank_key = adapter_rank_key(inputs.adapter_name, info);
  }
  return facts;
}

// The order matters, because the cases below name adapters by index: 0 discrete, 1 integrated, 2
// software. Only the discrete one lacks a transparent mode, and only the software one has an empty
// bus.
std::vector<AdapterFacts> machine() {
  return {facts_of("NVIDIA GeForce RTX", gpu::DeviceType::DiscreteGpu, "0000:01:00.0", false),
          facts_of("Intel(R) Graphics", gpu::DeviceType::IntegratedGpu, "0000:00:02.0", true),
          facts_of("llvmpipe (LLVM 15)", gpu::DeviceType::Cpu, "", true)};
}

// Walks through each reason for a choice and then through the move to an adapter that can be
// transparent. A name or power value that fits nothing does not fail the choice. "radeon" matches
// no adapter, so the result is index 1 by lowest power with unmatched_name set, while power "fast"
// gives the same index without that flag.
TEST(AdapterChoice, OverridesCompositorAndDefault) {
  struct Case {
    const char* name;
    ChoiceInputs inputs;
    std::size_t index;
    ChoiceReason reason;
    bool unmatched;
  };
  const Case cases[] = {
      {"name, lower case", {.adapter_name = "geforce"}, 0, ChoiceReason::adapter_name, false},
      {"unmatched name", {.adapter_name = "radeon"}, 1, ChoiceReason::lowest_power, true},
      {"power HIGH", {.power = "HIGH"}, 0, ChoiceReason::power_preference, false},
      {"power ignored", {.power = "fast"}, 1, ChoiceReason::lowest_power, false},
      {"compositor", {.compositor_bus = "0000:01:00.0"}, 0, ChoiceReason::compositor, false},
      {"compositor unknown",
       {.compositor_bus = "0000:09:00.0"},
       1,
       ChoiceReason::lowest_power,
       false},
      {"transparency moves to the same bus",
       {.compositor_bus = "0000:01:00.0", .has_surface = true, .want_transparent = true},
       0,
       ChoiceReason::compositor,
       false},
  };
  for (const Case& c : cases) {
    const ChoiceDecision d = decide_adapter(keyed(machine(), c.inputs), c.inputs);
    // Has to be an ASSERT, because the next line dereferences the index.
    ASSERT_TRUE(d.index) << c.name;
    EXPECT_EQ(*d.index, c.index) << c.name;
    EXPECT_EQ(d.reason, c.reason) << c.name;
    EXPECT_EQ(d.unmatched_name, c.unmatched) << c.name;
  }
  // The discrete GPU has no transparent mode and no other adapter shares its
  // bus, so the choice stays; with an unknown bus the CPU adapter would be
  // ordered after the integrated one.
  const ChoiceInputs see_through{.has_surface = true, .want_transparent = true};
  auto facts = keyed(machine(), see_through);
  // Changing these two fields after keying is fine, since the key is made from the name and the
  // kind of device alone.
  facts[1].transparent = false;
  facts[1].bus = "";
  const ChoiceDecision d = decide_adapter(facts, see_through);
  EXPECT_EQ(*d.index, 2u);
  // Among the adapters that can stand in, the kind of device decides, not
  // whether their bus is as unknown as the chosen one's.
  facts[0].transparent = true;
  // Now 0 and 2 can both stand in. Index 2 has the same empty bus as the integrated adapter, yet 0
  // must win as a discrete GPU over a CPU.
  const ChoiceDecision by_kind = decide_adapter(facts, see_through);
  EXPECT_EQ(*by_kind.index, 0u);
}

TEST(AdapterChoice, TransparentAlphaModes) {
  using M = gpu::CompositeAlphaMode;
  // Premultiplied and postmultiplied both count as transparent, and opaque alone gives no mode. In
  // the last case Inherit is listed before PostMultiplied and must still be passed over.
  EXPECT_EQ(transparent_alpha_mode({M::Opaque, M::PreMultiplied}), M::PreMultiplied);
  EXPECT_EQ(transparent_alpha_mode({M::Opaque}), std::nullopt);
  EXPECT_EQ(transparent_alpha_mode({M::Opaque, M::Inherit, M::PostMultiplied}), M::PostMultiplied);
}

TEST(AdapterChoice, ChoosesTheSoftwareDriverAndReportsOnce) {
  // Must be set before the first choice, whose report is captured below. It stays set for later
  // tests in the same process.
  setenv(kGpuLogVariable, "1", 1);
  auto instance = *gpu::Instance::create();
  testing::internal::CaptureStderr();
  auto first = choose_gpu(*instance, nullptr, {}, false);
  // The second choice is there to show that the report is not repeated. An earlier report in the
  // same process would leave this capture empty.
  auto second = choose_gpu(*instance, nullptr, {}, false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second);
  EXPECT_EQ(first->reason, ChoiceReason::lowest_power);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(err.rfind("oskel: GPU llvmpipe", 0), 0u) << err;
  EXPECT_NE(err.find("(kiv-gpu; Vulkan, Cpu, "), std::string::npos) << err;
  EXPECT_NE(err.find("): lowest power\n"), std::string::npos) << err;
  // Searching from 1 skips the report that starts at 0 and finds a second one if there is any.
  EXPECT_EQ(err.find("oskel: GPU", 1), std::string::npos);  // once per process
  // The device asks for the layer's default limits, but the texture sizes
  // and offset alignments the adapter itself offers.
  const gpu::Limits& offered = first->adapter->limits();
  const gpu::Limits& got = first->device->limits();
  EXPECT_EQ(got.max_texture_dimension_1d, offered.max_texture_dimension_1d);
  EXPECT_EQ(got.max_texture_dimension_2d, offered.max_texture_dimension_2d);
  EXPECT_EQ(got.max_texture_dimension_3d, offered.max_texture_dimension_3d);
  EXPECT_EQ(got.min_uniform_buffer_offset_alignment, offered.min_uniform_buffer_offset_alignment);
  EXPECT_EQ(got.min_storage_buffer_offset_alignment, offered.min_storage_buffer_offset_alignment);
  // The three limits compared next are expected to be what device_limits makes of the adapter's
  // offer, so this holds for an adapter with the defaults and for one short of them.
  const gpu::Limits set = device_limits(offered);
  EXPECT_EQ(got.max_inter_stage_shader_variables, set.max_inter_stage_shader_variables);
  EXPECT_EQ(got.max_color_attachments, set.max_color_attachments);
  EXPECT_EQ(got.max_compute_workgroup_storage_size, set.max_compute_workgroup_storage_size);
}

// An adapter short of the defaults in any one of three ways gets the reduced
// set; every adapter keeps its own texture sizes and offset alignments.
TEST(AdapterChoice, AnAdapterShortOfTheDefaultsGetsTheReducedLimits) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*adjust)(gpu::Limits&);
    bool reduced;
  };
  const Case cases[] = {
      {"the defaults", [](gpu::Limits&) {}, false},
      {"more than the defaults",
       [](gpu::Limits& l) {
         // Offering more must not raise the request: the expected values remain those of a default
         // Limits.
         l.max_inter_stage_shader_variables = 32;
         l.max_compute_workgroup_storage_size = 65536;
       },
       false},
      {"15 inter-stage variables", [](gpu::Limits& l) { l.max_inter_stage_shader_variables = 15; },
       true},
      {"4 colour attachments", [](gpu::Limits& l) { l.max_color_attachments = 4; }, true},
      {"16383 bytes of workgroup storage",
       [](gpu::Limits& l) { l.max_compute_workgroup_storage_size = 16383; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults, so each reduced case falls short in exactly the one limit its
    // adjust function lowers.
    gpu::Limits offered;
    offered.max_texture_dimension_1d = 16384;
    offered.max_texture_dimension_2d = 32768;
    offered.max_texture_dimension_3d = 4096;
    offered.min_uniform_buffer_offset_alignment = 64;
    offered.min_storage_buffer_offset_alignment = 32;
    c.adjust(offered);
    const gpu::Limits got = device_limits(offered);
    // The reduced set is taken as a whole. With 15 inter-stage variables, the colour attachments
    // and workgroup storage must also come from downlevel_limits, although the adapter offers the
    // default for both.
    const gpu::Limits set = c.reduced ? gpu::downlevel_limits() : gpu::Limits{};
    EXPECT_EQ(got.max_inter_stage_shader_variables, set.max_inter_stage_shader_variables);
    EXPECT_EQ(got.max_color_attachments, set.max_color_attachments);
    EXPECT_EQ(got.max_compute_workgroup_storage_size, set.max_compute_workgroup_storage_size);
    EXPECT_EQ(got.max_texture_dimension_1d, 16384u);
    EXPECT_EQ(got.max_texture_dimension_2d, 32768u);
    EXPECT_EQ(got.max_texture_dimension_3d, 4096u);
    EXPECT_EQ(got.min_uniform_buffer_offset_alignment, 64u);
    EXPECT_EQ(got.min_storage_buffer_offset_alignment, 32u);
  }
  // If the two sets agreed here, the checks above could not tell which one had been used for this
  // limit.
  EXPECT_LT(gpu::downlevel_limits().max_color_attachments, gpu::Limits{}.max_color_attachments);
}

// Writes premultiplied texels into the converter's own texture, encodes the pass into a second
// texture and reads that back. Half floats are used so that the results can be compared exactly.
TEST(StraightAlpha, UnpremultipliesEachTexel) {
  auto g = test::open_gpu();
  auto converter = straight_alpha_new(g.device, gpu::TextureFormat::Rgba16Float, 2, 1);
  const std::uint16_t quarter = 0x3400, half = 0x3800;  // 0.25 and 0.5 as halves
  // The first texel is 0.25 with alpha 0.5, the second is fully transparent.
  const std::uint16_t texels[8] = {quarter, quarter, quarter, half, 0, 0, 0, 0};
  // A row is 16 bytes: two texels of four 2-byte channels.
  g.device->queue().write_texture({converter.texture, 0, 0, 0}, std::as_bytes(std::span(texels)),
                                  16, 2, 1);
  auto surface = g.device->create_texture(
      {"surface", 2, 1, 1, gpu::TextureFormat::Rgba16Float, gpu::TextureUsage::RenderAttachment});
  auto encoder = g.device->create_command_encoder();
  straight_alpha_encode(converter, *encoder, surface->create_view());
  g.device->queue().submit(encoder->finish());
  const auto out = gpu::read_texture(*g.device, surface);
  std::uint16_t result[8];
  std::memcpy(result, out.data(), 16);
  // 0.25 / 0.5 = 0.5, while the alpha itself must come through unchanged.
  EXPECT_EQ(result[0], half);
  EXPECT_EQ(result[3], half);
  // Dividing by an alpha of zero would give NaN, so a transparent texel has to come out as zero.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(result[i], 0);
  // A size of zero is raised to one texel instead of being passed on to the texture.
  straight_alpha_resize(converter, 0, 0);
  EXPECT_EQ(converter.texture->width(), 1u);
  // Read last, so that it also covers the resize.
  EXPECT_EQ(g.instance->validation_messages(), 0u);
}

}  // namespace
}  // namespace oskel
