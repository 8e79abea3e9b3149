/*
 * Carries out clipboard writes and reads on a ClipboardPlace and remembers the last write in two
 * ways. A fingerprint of its pills lets a later read recognise the program's own copy; a pending
 * sensitive write waits to be cleared. A successful write first settles the earlier pending one,
 * and each pending write ends through complete(), which reports to its job and wakes its waker.
 */
#include "clipboard_keeper.h"

#include "base/secret_string.h"
#include "base/utf8.h"
#include "crypto/random.h"
#include "oskel/html_import.h"
#include "oskel/html_sanitize.h"

namespace oskel::detail {

namespace {

// The pills of imported HTML that can be compared: not empty, inside the
// text, on character boundaries, without a line feed.
std::vector<FingerprintPill> single_line_pills(std::string_view html) {
  EditModel model = import_html(html);
  std::vector<FingerprintPill> pills;
  for (const EditMark& mark : model.marks) {
    if (mark.kind != MarkKind::pill || mark.start >= mark.end || mark.end > model.text.size())
      continue;
    if (kiv::utf8_boundary_at_or_before(model.text, mark.start) != mark.start ||
        kiv::utf8_boundary_at_or_before(model.text, mark.end) != mark.end)
      continue;
    // No line feed gives npos, which is never below the end, so the pill stays. In "ab\ncd" a pill
    // over 3..5 is kept, while one over 1..4 finds the feed at 2 and is dropped.
    if (model.text.find('\n', mark.start) < mark.end) continue;
    pills.push_back({mark.start, mark.end, mark.text});
  }
  return pills;
}

std::optional<Clock::time_point> deadline_after(std::chrono::nanoseconds wait) {
  Clock::time_point now = Clock::now();
  // The room left is compared before adding, since the sum itself could overflow. A negative or
  // too long wait gives no deadline.
  if (wait.count() < 0 || wait > Clock::time_point::max() - now) return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(wait);
}

}  // namespace

// The key is random for each keeper, so hashes compare only within one keeper.
ClipboardKeeper::ClipboardKeeper()
    : m_key{kiv::crypto::random_u64_from_system(), kiv::crypto::random_u64_from_system()} {}

uint64_t ClipboardKeeper::hash(std::string_view text) const {
  return kiv::crypto::siphash13(m_key, text);
}

void ClipboardKeeper::complete(WriteOutcome outcome) {
  if (!pending) return;
  // Taken out and reset before anyone is told, so a waker that calls back in finds nothing pending
  // and no outcome is reported twice.
  PendingSensitiveWrite ended = std::move(*pending);
  pending.reset();
  if (ended.job) ended.job->store(std::move(outcome));
  if (ended.waker) (*ended.waker)();
}

void ClipboardKeeper::write(ClipboardPlace& place, ClipboardWrite request) {
  ClipboardContents& contents = request.contents;
  const std::shared_ptr<ClipboardWriteJob>& job = request.job;
  if (job && job->cancelled()) return;
  // A waker only ever reports on a job.
  std::optional<ClipboardWaker> waker = job ? request.waker : std::nullopt;
  kiv::Result<void> put = place.put(contents);
  if (!put) {
    if (job) job->store({WriteOutcome::Kind::Failed, put.error().message});
    if (waker) (*waker)();
    return;  // a copy nobody follows fails silently
  }
  // Only after the put succeeded: a failed one leaves the earlier pending write and its deadline
  // in force.
  complete({WriteOutcome::Kind::Replaced, {}});

  fingerprint.reset();
  if (!contents.clear_after && contents.html &&
      contents.html->find("<span data-pill=") != std::string::npos) {
    auto pills = single_line_pills(*contents.html);
    if (!pills.empty())
      fingerprint =
          PillFingerprint{std::move(pills), hash(contents.text.reveal()), place.generation()};
  }
  if (!contents.clear_after) return;
  if (job) job->store({WriteOutcome::Kind::Copied, {}});
  // The hash is taken before the text is cleared below, and the generation after the put, so both
  // describe this write.
  pending = PendingSensitiveWrite{deadline_after(*contents.clear_after), job, waker,
                                  hash(contents.text.reveal()), place.generation()};
  contents.text.clear();
  if (waker) (*waker)();
  // A cancel that came during the put found nothing pending to clear, so it is looked for once
  // more.
  if (job && job->cancelled()) clear_if_own(place, job);
}

void ClipboardKeeper::clear_if_own(ClipboardPlace& place,
                                   const std::shared_ptr<ClipboardWriteJob>& job) {
  if (!pending) return;
  // A null job stands for whichever write is pending; otherwise a newer write's contents are left
  // alone.
  if (job && pending->job != job) return;
  if (!place.still_own(*pending, m_key)) {
    complete({WriteOutcome::Kind::Replaced, {}});
    return;
  }
  place.clear();
  fingerprint.reset();
  complete({WriteOutcome::Kind::Cleared, {}});
}

std::optional<ClipboardReply> ClipboardKeeper::read(ClipboardPlace& place,
                                                    const ReadTarget& target) {
  const auto* focused = std::get_if<FocusedTarget>(&target);
  ReadFlavour flavour = focused ? focused->flavour : ReadFlavour::Everything;
  std::optional<ClipboardContents> contents = place.get(flavour);
  if (!contents) {
    // A focused target gets no reply when there is nothing to read; other targets get an empty
    // one.
    if (focused) return std::nullopt;
    return ClipboardReply{target, ClipboardContents{}};
  }
  if (contents->html) {
    std::string clean = sanitize_html(*contents->html);
    kiv::wipe_string(*contents->html);
    contents->html = std::move(clean);
  }
  // Generation, pills and text hash must all agree. The pills are read from the sanitized HTML, so
  // one that sanitizing alters makes the copy count as foreign, as does a read without HTML.
  contents->own_copy = fingerprint && fingerprint->generation == place.generation() &&
                       contents->html && single_line_pills(*contents->html) == fingerprint->pills &&
                       hash(contents->text.reveal()) == fingerprint->text_hash;
  return ClipboardReply{target, std::move(*contents)};
}

}  // namespace oskel::detail
