/*
 * Records GPU work into Vulkan command buffers and hands them to the queue. An encoder fills one
 * command-buffer state, with at most one render pass open at a time inside it; finish() moves that
 * state into a CommandBuffer, and Queue::submit() moves it on into the device's in-flight list
 * under a new timeline serial. Objects used by a recorded command are pushed onto the state's
 * keep_alive list, so they live at least as long as the state does. Queue writes take another
 * path: they are recorded into a shared pending command buffer, under the device mutex, and run
 * ahead of the buffers passed to the next submit. Hazards are handled with coarse memory barriers
 * rather than per-resource tracking, and images are used in VK_IMAGE_LAYOUT_GENERAL throughout.
 */
#include <algorithm>
#include <cstring>

#include "device_core.h"
#include "gpu/gpu.h"

namespace kiv::gpu {

namespace {

// For errors in the order of calls, where there is no VkResult to print as fatal() does. It never
// returns, so code after a failed check can rely on the checked condition.
[[noreturn]] void misuse(const char* what) {
  std::fprintf(stderr, "gpu: %s\n", what);
  std::abort();
}

}  // namespace

// Defaulted here and not in the class because destroying or replacing m_state needs the full
// definition of CommandBuffer::State, which comes from device_core.h.
CommandBuffer::CommandBuffer(CommandBuffer&&) noexcept = default;
CommandBuffer& CommandBuffer::operator=(CommandBuffer&&) noexcept = default;
CommandBuffer::~CommandBuffer() = default;

CommandEncoder::~CommandEncoder() = default;

// Orders everything recorded so far before everything that follows, and makes earlier writes
// visible to later reads and writes. Passes, copies and query resolves call it first, so callers
// need not declare which resources they share. The open-pass check also guards those callers:
// neither this barrier nor a copy may be recorded between vkCmdBeginRendering and
// vkCmdEndRendering.
void CommandEncoder::barrier() {
  if (m_pass.m_open) misuse("a command was recorded inside an open render pass");
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  m_state->core->vk().vkCmdPipelineBarrier(m_state->handle, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                           VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0,
                                           nullptr, 0, nullptr);
}

RenderPass& CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
  return begin_render_pass(d, ScissorRect{0, 0, d.view->width(), d.view->height()});
}

// Returns a reference to the encoder's single m_pass, which the next call resets and reuses, so a
// reference kept from an earlier pass then refers to the new one. The pass records through a plain
// pointer back to this encoder and must not be used after the encoder is gone.
RenderPass& CommandEncoder::begin_render_pass(const RenderPassDescriptor& d,
                                              const ScissorRect& wanted) {
  // Has to come before m_pass is reset: its check sees the old m_open flag and so catches a pass
  // that was never ended.
  barrier();
  const VulkanApi& vk = m_state->core->vk();
  VkCommandBuffer cmd = m_state->handle;
  m_pass = RenderPass{};
  m_pass.m_encoder = this;
  m_pass.m_open = true;
  m_pass.m_width = d.view->width();
  m_pass.m_height = d.view->height();
  m_pass.m_timestamps = d.timestamps;
  m_state->keep_alive.push_back(d.view);
  if (d.timestamps) {
    const TimestampWrites& t = *d.timestamps;
    m_state->keep_alive.push_back(t.query_set);
    // A query must be reset before it is written, and the reset is not allowed inside rendering,
    // so both slots are reset here, including the one that end() writes later. Either index may be
    // absent.
    for (auto index : {t.beginning, t.end}) {
      if (index) vk.vkCmdResetQueryPool(cmd, t.query_set->handle, *index, 1);
    }
    if (t.beginning) {
      vk.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, t.query_set->handle,
                             *t.beginning);
    }
  }
  VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  attachment.imageView = d.view->handle;
  attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  // A clear touches only the render area set below, so with a partial area the pixels outside it
  // keep their contents. Anything other than Clear loads what the view already holds.
  attachment.loadOp =
      d.load == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.clearValue.color.float32[0] = static_cast<float>(d.clear.r);
  attachment.clearValue.color.float32[1] = static_cast<float>(d.clear.g);
  attachment.clearValue.color.float32[2] = static_cast<float>(d.clear.b);
  attachment.clearValue.color.float32[3] = static_cast<float>(d.clear.a);
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  // Kept inside the view: a render area past its edge is invalid.
  ScissorRect area;
  // The origin is clamped first so that the unsigned subtractions below cannot wrap. For a view
  // 100 wide, a wanted x of 80 with width 50 gives x 80 and width min(50, 20) = 20.
  area.x = std::min(wanted.x, m_pass.m_width);
  area.y = std::min(wanted.y, m_pass.m_height);
  area.width = std::min(wanted.width, m_pass.m_width - area.x);
  area.height = std::min(wanted.height, m_pass.m_height - area.y);
  info.renderArea = {{static_cast<std::int32_t>(area.x), static_cast<std::int32_t>(area.y)},
                     {area.width, area.height}};
  info.layerCount = 1;
  info.colorAttachmentCount = 1;
  info.pColorAttachments = &attachment;
  vk.vkCmdBeginRendering(cmd, &info);
  // The viewport spans the whole view even when the area is smaller, so geometry keeps its
  // position and scale; only the scissor shrinks to the area. Both calls go through
  // m_pass.m_encoder, which therefore has to be set by now.
  m_pass.set_viewport(0, 0, static_cast<float>(m_pass.m_width),
                      static_cast<float>(m_pass.m_height));
  m_pass.set_scissor_rect(area.x, area.y, area.width, area.height);
  return m_pass;
}

// Remembers the pipeline's layout because set_bind_group needs it to bind descriptors. Call this
// before the first set_bind_group of each pass, since end() clears the layout.
void RenderPass::set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline) {
  auto& state = *m_encoder->m_state;
  state.core->vk().vkCmdBindPipeline(state.handle, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                     pipeline->handle);
  m_layout = pipeline->layout()->handle;
  state.keep_alive.push_back(pipeline);
}

// Binds against the layout of the pipeline set last, so the group has to be compatible with that
// layout at this index. The offsets are passed on unchanged, in the order given; an empty span
// passes a count of zero.
void RenderPass::set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  if (m_layout == VK_NULL_HANDLE) misuse("set_bind_group before set_pipeline");
  auto& state = *m_encoder->m_state;
  state.core->vk().vkCmdBindDescriptorSets(
      state.handle, VK_PIPELINE_BIND_POINT_GRAPHICS, m_layout, index, 1, &group->handle,
      static_cast<std::uint32_t>(dynamic_offsets.size()), dynamic_offsets.data());
  state.keep_alive.push_back(group);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer,
                                   std::uint64_t offset) {
  auto& state = *m_encoder->m_state;
  const VkDeviceSize o = offset;
  state.core->vk().vkCmdBindVertexBuffers(state.handle, slot, 1, &buffer->handle, &o);
  state.keep_alive.push_back(buffer);
}

// Takes a top-left origin and a positive height, and flips them itself. With y 0 and height 100,
// Vulkan gets y 100 and height -100, so clip-space y of +1 lands on row 0 and -1 on row 100.
// Callers must not flip again.
void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
  // A flipped viewport keeps WebGPU's y-up clip space.
  VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
  auto& state = *m_encoder->m_state;
  state.core->vk().vkCmdSetViewport(state.handle, 0, 1, &viewport);
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
  VkRect2D rect{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  auto& state = *m_encoder->m_state;
  state.core->vk().vkCmdSetScissor(state.handle, 0, 1, &rect);
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                      std::uint32_t first_vertex, std::uint32_t first_instance) {
  auto& state = *m_encoder->m_state;
  state.core->vk().vkCmdDraw(state.handle, vertex_count, instance_count, first_vertex,
                             first_instance);
}

// The open check comes first because m_encoder is only set by begin_render_pass. Afterwards the
// encoder accepts copies, another pass or finish() again.
void RenderPass::end() {
  if (!m_open) misuse("end of a render pass that is not open");
  auto& state = *m_encoder->m_state;
  const VulkanApi& vk = state.core->vk();
  vk.vkCmdEndRendering(state.handle);
  // Written after rendering has ended and at the bottom of the pipe, so the time is taken once the
  // pass's work has completed. The slot was reset in begin_render_pass.
  if (m_timestamps && m_timestamps->end) {
    vk.vkCmdWriteTimestamp(state.handle, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                           m_timestamps->query_set->handle, *m_timestamps->end);
  }
  m_open = false;
  m_layout = VK_NULL_HANDLE;
}

void CommandEncoder::copy_buffer_to_buffer(const std::shared_ptr<Buffer>& source,
                                           std::uint64_t source_offset,
                                           const std::shared_ptr<Buffer>& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  // Vulkan does not accept a zero-sized copy region, so an empty copy records nothing. It returns
  // before barrier(), and so before the open-pass check as well.
  if (size == 0) return;
  barrier();
  VkBufferCopy region{source_offset, destination_offset, size};
  m_state->core->vk().vkCmdCopyBuffer(m_state->handle, source->handle, destination->handle, 1,
                                      &region);
  m_state->keep_alive.push_back(source);
  m_state->keep_alive.push_back(destination);
}

namespace {

// Serves both copy directions, since Vulkan describes buffer-to-image and image-to-buffer with the
// same structure. It addresses one mip level of array layer 0, colour aspect only.
VkBufferImageCopy image_copy(const TexelCopyBuffer& buffer, const TexelCopyTexture& texture,
                             std::uint32_t width, std::uint32_t height) {
  VkBufferImageCopy region{};
  region.bufferOffset = buffer.offset;
  const std::uint32_t texel = format_texel_bytes(texture.texture->format());
  // Vulkan counts the row length in texels, not bytes: 256 bytes per row with a 4-byte texel gives
  // 64. The stride should be a whole number of texels, because the division drops any remainder.
  // Zero means rows are tightly packed at the copy's width.
  region.bufferRowLength = buffer.bytes_per_row ? buffer.bytes_per_row / texel : 0;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, texture.mip_level, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(texture.x), static_cast<std::int32_t>(texture.y),
                        0};
  region.imageExtent = {width, height, 1};
  return region;
}

}  // namespace

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBuffer& source,
                                            const TexelCopyTexture& destination,
                                            std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  barrier();
  const VkBufferImageCopy region = image_copy(source, destination, width, height);
  m_state->core->vk().vkCmdCopyBufferToImage(m_state->handle, source.buffer->handle,
                                             destination.texture->handle, VK_IMAGE_LAYOUT_GENERAL,
                                             1, &region);
  m_state->keep_alive.push_back(source.buffer);
  m_state->keep_alive.push_back(destination.texture);
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTexture& source,
                                            const TexelCopyBuffer& destination, std::uint32_t width,
                                            std::uint32_t height) {
  if (width == 0 || height == 0) return;
  barrier();
  // The buffer side is always the first argument of image_copy, so source and destination swap
  // places here compared with copy_buffer_to_texture.
  const VkBufferImageCopy region = image_copy(destination, source, width, height);
  m_state->core->vk().vkCmdCopyImageToBuffer(m_state->handle, source.texture->handle,
                                             VK_IMAGE_LAYOUT_GENERAL, destination.buffer->handle, 1,
                                             &region);
  m_state->keep_alive.push_back(source.texture);
  m_state->keep_alive.push_back(destination.buffer);
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTexture& source,
                                             const TexelCopyTexture& destination,
                                             std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  barrier();
  VkImageCopy region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, source.mip_level, 0, 1};
  region.srcOffset = {static_cast<std::int32_t>(source.x), static_cast<std::int32_t>(source.y), 0};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, destination.mip_level, 0, 1};
  region.dstOffset = {static_cast<std::int32_t>(destination.x),
                      static_cast<std::int32_t>(destination.y), 0};
  region.extent = {width, height, 1};
  m_state->core->vk().vkCmdCopyImage(m_state->handle, source.texture->handle,
                                     VK_IMAGE_LAYOUT_GENERAL, destination.texture->handle,
                                     VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  m_state->keep_alive.push_back(source.texture);
  m_state->keep_alive.push_back(destination.texture);
}

// Writes each result as a 64-bit value, 8 bytes apart: three queries at offset 16 land at 16, 24
// and 32. The wait flag makes the GPU hold the copy until the results are available, so each query
// in the range must have been written by work that runs no later than this.
void CommandEncoder::resolve_query_set(const std::shared_ptr<QuerySet>& set, std::uint32_t first,
                                       std::uint32_t count,
                                       const std::shared_ptr<Buffer>& destination,
                                       std::uint64_t offset) {
  barrier();
  m_state->core->vk().vkCmdCopyQueryPoolResults(m_state->handle, set->handle, first, count,
                                                destination->handle, offset, 8,
                                                VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  m_state->keep_alive.push_back(set);
  m_state->keep_alive.push_back(destination);
}

// Records no GPU command. The callback is stored in the state and travels with it through finish()
// and submit() into the in-flight list; the buffer is kept alive alongside it.
void CommandEncoder::map_buffer_on_submit(const std::shared_ptr<Buffer>& buffer,
                                          MapCallback callback) {
  m_state->keep_alive.push_back(buffer);
  m_state->map_callbacks.push_back(std::move(callback));
}

void CommandEncoder::on_submitted_work_done(WorkDoneCallback callback) {
  m_state->done_callbacks.push_back(std::move(callback));
}

// Lets a caller tie any object to this command buffer's lifetime. The shared_ptr to void still
// runs the object's own deleter when the last reference goes.
void CommandEncoder::keep_alive(std::shared_ptr<const void> object) {
  m_state->keep_alive.push_back(std::move(object));
}

// Ends recording and gives the state away. The encoder's m_state is null afterwards, so no further
// command may be recorded through it or its pass.
CommandBuffer CommandEncoder::finish() {
  if (m_pass.m_open) misuse("finish with an open render pass");
  // Make this buffer's writes visible to whatever the host or later work reads.
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask =
      VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_READ_BIT;
  // The host stage goes with the host read access, which barrier() leaves out. Without it, a
  // mapped buffer read after completion might not show the GPU's writes.
  m_state->core->vk().vkCmdPipelineBarrier(
      m_state->handle, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
      VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr,
      0, nullptr);
  check(m_state->core->vk().vkEndCommandBuffer(m_state->handle), "vkEndCommandBuffer");
  m_state->ended = true;
  CommandBuffer buffer;
  buffer.m_state = std::move(m_state);
  return buffer;
}

// ---- Queue ----

namespace {

// A host-visible copy of `data` that lives until the pending commands ran.
struct Staging {
  // Holds the device core so that the device and allocator still exist when the destructor runs.
  // The buffer is destroyed before the memory bound to it is released.
  std::shared_ptr<DeviceCore> core;
  VkBuffer handle = VK_NULL_HANDLE;
  Allocation allocation;
  ~Staging() {
    core->vk().vkDestroyBuffer(core->device, handle, nullptr);
    core->allocator->free(allocation);
  }
};

// Copies the caller's bytes at once, so the span need not outlive the call. The data must not be
// empty, as Vulkan rejects a zero-sized buffer; both callers return early in that case.
std::shared_ptr<Staging> make_staging(const std::shared_ptr<DeviceCore>& core,
                                      std::span<const std::byte> data) {
  const VulkanApi& vk = core->vk();
  auto staging = std::make_shared<Staging>();
  staging->core = core;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = data.size();
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  check(vk.vkCreateBuffer(core->device, &info, nullptr, &staging->handle), "vkCreateBuffer");
  VkMemoryRequirements requirements{};
  vk.vkGetBufferMemoryRequirements(core->device, staging->handle, &requirements);
  staging->allocation = core->allocator->allocate(requirements, true, false);
  check(vk.vkBindBufferMemory(core->device, staging->handle, staging->allocation.memory,
                              staging->allocation.offset),
        "vkBindBufferMemory");
  std::memcpy(staging->allocation.mapped, data.data(), data.size());
  return staging;
}

}  // namespace

void Queue::write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                         std::span<const std::byte> data) {
  if (data.empty()) return;
  // A mappable buffer is written directly: the bytes change during this call, with no command
  // recorded and no ordering against submitted work.
  if (buffer->is_mappable()) {
    std::memcpy(buffer->mapped_range().data() + offset, data.data(), data.size());
    return;
  }
  DeviceCore& core = *m_core;
  const VulkanApi& vk = core.vk();
  // Built before the lock is taken, so the mutex is not held while the data is copied.
  auto staging = make_staging(m_core, data);
  std::lock_guard lock(core.mutex);
  // These commands run before every buffer passed to the next submit, whenever that buffer was
  // recorded. If a draw is recorded between two writes to the same range and submitted after both,
  // it sees the second write.
  CommandBuffer::State& pending = core.pending_locked();
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  // Covers earlier GPU writes too, so that two pending writes to the same range land in call
  // order.
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vk.vkCmdPipelineBarrier(
      pending.handle, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT,
      VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
  VkBufferCopy region{0, offset, data.size()};
  vk.vkCmdCopyBuffer(pending.handle, staging->handle, buffer->handle, 1, &region);
  pending.keep_alive.push_back(staging);
  pending.keep_alive.push_back(buffer);
}

void Queue::write_texture(const TexelCopyTexture& destination, std::span<const std::byte> data,
                          std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height) {
  if (data.empty() || width == 0 || height == 0) return;
  DeviceCore& core = *m_core;
  const VulkanApi& vk = core.vk();
  auto staging = make_staging(m_core, data);
  std::lock_guard lock(core.mutex);
  CommandBuffer::State& pending = core.pending_locked();
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vk.vkCmdPipelineBarrier(
      pending.handle, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT,
      VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
  VkBufferImageCopy region{};
  // Converts the stride to texels as image_copy does: 512 bytes per row with an 8-byte texel gives
  // 64. The data starts at offset 0 of the staging buffer, which is only as large as the span, so
  // the span has to cover all the rows at this stride.
  region.bufferRowLength = bytes_per_row / format_texel_bytes(destination.texture->format());
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, destination.mip_level, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(destination.x),
                        static_cast<std::int32_t>(destination.y), 0};
  region.imageExtent = {width, height, 1};
  vk.vkCmdCopyBufferToImage(pending.handle, staging->handle, destination.texture->handle,
                            VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  pending.keep_alive.push_back(staging);
  pending.keep_alive.push_back(destination.texture);
}

SubmissionIndex Queue::submit(CommandBuffer buffer) {
  std::vector<CommandBuffer> list;
  list.push_back(std::move(buffer));
  return submit(std::move(list));
}

// Holds the mutex throughout, because serials must reach the queue in increasing order and the
// queue itself needs outside locking. An empty list is still submitted: it flushes the pending
// writes and signals a new serial.
SubmissionIndex Queue::submit(std::vector<CommandBuffer> buffers) {
  DeviceCore& core = *m_core;
  const VulkanApi& vk = core.vk();
  std::lock_guard lock(core.mutex);
  InFlight flight;
  std::vector<VkCommandBuffer> handles;
  // The pending writes go first so the given buffers see them. The move leaves core.pending null,
  // so later writes cannot be added to a command buffer that has already ended.
  if (core.pending) {
    check(vk.vkEndCommandBuffer(core.pending->handle), "vkEndCommandBuffer");
    core.pending->ended = true;
    handles.push_back(core.pending->handle);
    core.pending->submitted = true;
    flight.buffers.push_back(std::move(core.pending));
  }
  for (CommandBuffer& b : buffers) {
    // A CommandBuffer that was moved from has no state and is skipped.
    if (!b.m_state) continue;
    handles.push_back(b.m_state->handle);
    b.m_state->submitted = true;
    flight.buffers.push_back(std::move(b.m_state));
  }
  // Timeline values must grow with each signal. If the last serial was 7, this submit signals 8
  // when its commands complete, and 8 is what the caller gets back.
  flight.serial = ++core.last_serial;
  VkTimelineSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
  timeline.signalSemaphoreValueCount = 1;
  timeline.pSignalSemaphoreValues = &flight.serial;
  VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  info.pNext = &timeline;
  info.commandBufferCount = static_cast<std::uint32_t>(handles.size());
  info.pCommandBuffers = handles.data();
  info.signalSemaphoreCount = 1;
  info.pSignalSemaphores = &core.timeline;
  check(vk.vkQueueSubmit(core.queue, 1, &info, VK_NULL_HANDLE), "vkQueueSubmit");
  // Moved only after the submit, since the timeline structure points at flight.serial. From here
  // the in-flight entry owns the states, and with them the objects they keep alive.
  core.in_flight.push_back(std::move(flight));
  return core.last_serial;
}

// Attaches the callback to the newest submit, without calling it here even if that work is already
// done. Writes still pending are not covered, as they get their serial at the next submit.
void Queue::on_submitted_work_done(WorkDoneCallback callback) {
  DeviceCore& core = *m_core;
  std::lock_guard lock(core.mutex);
  // When the newest submit has already left the list, an entry without command buffers stands in
  // for it. With last_serial 5 and an empty list, the marker carries serial 5, a value the
  // timeline needs no further submit to reach.
  if (core.in_flight.empty() || core.in_flight.back().serial != core.last_serial) {
    InFlight marker;
    marker.serial = core.last_serial;
    core.in_flight.push_back(std::move(marker));
  }
  core.in_flight.back().callbacks.push_back(std::move(callback));
}

float Queue::timestamp_period() const {
  return m_core->timestamp_period;
}

}  // namespace kiv::gpu
