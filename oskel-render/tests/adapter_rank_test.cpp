// The adapter sort key: name match with ASCII case folding, then device kind;
// and the blur level textures of the backdrop pyramid on the software driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "oskel-render/adapter_rank.h"
#include "oskel-render/backdrop_blur.h"
#include "render_fixture.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

gpu::AdapterInfo adapter(std::string name, gpu::DeviceType type) {
  gpu::AdapterInfo info;
  info.name = std::move(name);
  info.device_type = type;
  return info;
}

// The first member of a key is false when the name matches, so a match sorts ahead. The rows show
// that an absent or empty wanted name matches nothing, not even an adapter with an empty name, and
// that the whole name must agree: a trailing space or a mere prefix fails.
TEST(AdapterRank, NameMatchAndKind) {
  using T = gpu::DeviceType;
  struct Case {
    std::optional<std::string_view> wanted;
    gpu::AdapterInfo info;
    AdapterRankKey key;
  };
  const Case cases[] = {
      {std::nullopt, adapter("llvmpipe", T::Cpu), {true, 4}},
      {"", adapter("", T::IntegratedGpu), {true, 0}},
      {"intel arc", adapter("Intel ARC", T::DiscreteGpu), {false, 1}},
      {"intel arc", adapter("Intel ARC ", T::DiscreteGpu), {true, 1}},
      {"intel arc", adapter("Intel", T::DiscreteGpu), {true, 1}},
      {"\xc3\xa9", adapter("\xc3\x89", T::VirtualGpu), {true, 2}},  // é is not É
      {"llvmpipe", adapter("LLVMPIPE", T::Cpu), {false, 4}},
      {std::nullopt, adapter("x", T::Other), {true, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(adapter_rank_key(c.wanted, c.info), c.key) << c.info.name;
  // Name comes before kind: a software adapter asked for by name still beats an integrated GPU
  // that was not.
  EXPECT_LT((AdapterRankKey{false, 4}), (AdapterRankKey{true, 0}));
}

TEST(AdapterRank, StableOrderByKey) {
  using T = gpu::DeviceType;
  std::vector<gpu::AdapterInfo> list{adapter("cpu", T::Cpu), adapter("d1", T::DiscreteGpu),
                                     adapter("i", T::IntegratedGpu), adapter("d2", T::DiscreteGpu),
                                     adapter("v", T::VirtualGpu)};
  // With no wanted name the first member is true for each entry, so kind alone decides: 0, 1, 1,
  // 2, 4. The two discrete adapters tie, and the stable sort keeps d1 ahead of d2.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return adapter_rank_key(std::nullopt, a) < adapter_rank_key(std::nullopt, b);
  });
  std::vector<std::string> names;
  for (const auto& a : list) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"i", "d1", "d2", "v", "cpu"}));
}

// The choice keys each adapter it enumerates by what the adapter tells of
// itself.
TEST(AdapterRank, AnEnumeratedAdapterIsKeyedByItsOwnNameAndKind) {
  auto instance = *gpu::Instance::create();
  const auto adapters = instance->enumerate_adapters();
  // Without this an empty list would pass, since the loop would check nothing.
  ASSERT_FALSE(adapters.empty());
  for (const auto& a : adapters) {
    std::string shouted = a->info().name;
    for (char& c : shouted) {
      // Only ASCII letters are raised, because the key folds no others; changing other bytes of a
      // UTF-8 name would break the match.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const uint8_t rank = adapter_type_rank(a->info().device_type);
    EXPECT_EQ(adapter_rank_key(shouted, a->info()), (AdapterRankKey{false, rank})) << shouted;
    EXPECT_EQ(adapter_rank_key(shouted + " ", a->info()), (AdapterRankKey{true, rank})) << shouted;
    EXPECT_EQ(adapter_rank_key(std::nullopt, a->info()), (AdapterRankKey{true, rank}));
  }
}

TEST(BlurLevels, OneViewPerLevelOfOneTexture) {
  auto g = test::open_gpu();
  auto levels = create_blur_level_textures(*g.device, {256, 128}, 7, "backdrop blur down");
  ASSERT_EQ(levels.size(), 7u);
  EXPECT_EQ(levels.capacity(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(levels[i].view->base_mip(), i);
    // Each level halves the one before, so the last of the seven is 256 >> 6 = 4 wide.
    EXPECT_EQ(levels[i].view->width(), 256u >> i);
    // Compares pointers: the levels are mips of one shared texture, not seven textures.
    EXPECT_EQ(levels[i].texture, levels[0].texture);
    EXPECT_EQ(levels[i].description.mip_level_count, 7u);
    EXPECT_EQ(levels[i].description.format, gpu::TextureFormat::Rgba16Float);
    EXPECT_EQ(levels[i].description.usage,
              gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment);
    EXPECT_TRUE(levels[i].description.label.empty());
  }
  EXPECT_EQ(levels[0].texture->descriptor().label, "backdrop blur down");
  // The levels are released before the messages are counted, so a complaint raised by the release
  // counts too.
  levels.clear();
  EXPECT_EQ(g.instance->validation_messages(), 0u);
}

}  // namespace
}  // namespace oskel
