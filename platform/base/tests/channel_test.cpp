/*
 * Tests the channel between threads: ordering, timeouts, and how each side learns that the other
 * has gone. Closing is triggered both by an explicit close() and by senders or the receiver being
 * destroyed.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ManyProducersDeliverEverythingInPerProducerOrder) {
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  constexpr int kProducers = 8, kEach = 2000;
  {
    std::vector<std::jthread> producers;
    for (int p = 0; p < kProducers; ++p)
      producers.emplace_back([p, tx = sender] {
        for (int i = 0; i < kEach; ++i) ASSERT_TRUE(tx.send({p, i}));
      });
    // The original sender has to go as well, or the recv() loop below would wait forever for a
    // close.
    Sender<std::pair<int, int>> dropped = std::move(sender);
  }  // the producers' copies are gone: the channel is closed now

  std::vector<int> next(kProducers, 0);
  int total = 0;
  while (auto item = receiver.recv()) {
    // next[p] is the number expected from producer p, so a lost, repeated or reordered item shows
    // up; producers may interleave freely.
    EXPECT_EQ(item->second, next[item->first]++);
    ++total;
  }
  EXPECT_EQ(total, kProducers * kEach);
  EXPECT_EQ(receiver.try_recv().error(), RecvError::closed);
}

TEST(Channel, ReceiveWithTimeoutTellsEmptyFromClosed) {
  auto [sender, receiver] = make_channel<std::string>();
  EXPECT_EQ(receiver.try_recv().error(), RecvError::empty);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(receiver.recv_for(20ms).error(), RecvError::empty);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

  std::jthread late([tx = sender] {
    std::this_thread::sleep_for(10ms);
    tx.send("late");
  });
  // The limit is far above the 10 ms delay, so the value must arrive by waking the receiver.
  EXPECT_EQ(receiver.recv_for(10s).value(), "late");

  sender.send("queued before close");
  sender.close();
  EXPECT_FALSE(sender.send("after close"));
  // Closing refuses new items but still delivers those already queued; only then does the receiver
  // see closed.
  EXPECT_EQ(receiver.recv_for(1s).value(), "queued before close");
  EXPECT_EQ(receiver.recv_for(1s).error(), RecvError::closed);
}

TEST(Channel, BlockedReceiverWakesWhenTheLastSenderGoes) {
  auto [sender, receiver] = make_channel<int>();
  // Moved, not copied, so this thread holds the only sender and its end closes the channel.
  std::jthread dropper([tx = std::move(sender)]() mutable {
    std::this_thread::sleep_for(10ms);
    Sender<int> gone = std::move(tx);
  });
  EXPECT_EQ(receiver.recv().error(), RecvError::closed);
}

TEST(Channel, SendingFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_TRUE(sender.send(1));
  { Receiver<int> gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(2));
  EXPECT_TRUE(sender.is_closed());
}

}  // namespace
}  // namespace kiv
