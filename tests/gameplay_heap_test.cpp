// After start-up the game takes nothing from the heap: ten thousand frames of
// a busy game, counted allocation by allocation.
//
// How they are counted. This program replaces the global operator new and
// delete, so every C++ allocation passes through a counter in any build.
// C allocations are counted below the C++ ones, where the allocator itself
// can be watched: under AddressSanitizer, whose allocator serves every
// malloc, calloc and realloc of the process, through the malloc hook that
// the sanitizer offers for this; without it, by defining malloc, calloc,
// realloc and free in this program over glibc's own entry points, which the
// dynamic linker then gives to every library. (Defining malloc under the
// sanitizer instead would take the allocations away from it.) Operator new
// takes its memory from malloc, so the malloc count includes the new count.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "game/world.h"
#include "headless_game.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/shell.h"

namespace {

struct HeapCount {
  bool counting;
  std::size_t news;
  std::size_t mallocs;
};

HeapCount heapCount;

void* CountedNew(std::size_t size) {
  if (heapCount.counting) ++heapCount.news;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void OnMalloc(const volatile void*, std::size_t) {
  if (heapCount.counting) ++heapCount.mallocs;
}
void OnFree(const volatile void*) {}

bool WatchMalloc() { return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0; }

}  // namespace

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
  if (heapCount.counting) ++heapCount.mallocs;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  if (heapCount.counting) ++heapCount.mallocs;
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
  if (heapCount.counting) ++heapCount.mallocs;
  return __libc_realloc(block, size);
}
void free(void* block) noexcept { __libc_free(block); }
}

namespace {

bool WatchMalloc() { return true; }

}  // namespace

#endif

namespace escadrille {
namespace {

constexpr int kWarmUpFrames = 200;
constexpr int kCountedFrames = 10000;

// Allocations made by `work` while counting.
template <typename Work>
HeapCount Count(Work work) {
  heapCount = {true, 0, 0};
  work();
  heapCount.counting = false;
  return heapCount;
}

TEST(GameplayHeapTest, CountersSeeEveryKindOfAllocation) {
  ASSERT_TRUE(WatchMalloc());
  const HeapCount cpp = Count([] {
    int* volatile block = new int(1);
    delete block;
  });
  EXPECT_EQ(cpp.news, 1u);
  EXPECT_GE(cpp.mallocs, 1u);
  const HeapCount c = Count([] {
    void* volatile a = std::malloc(16);
    void* volatile b = std::calloc(2, 16);
    void* volatile grown = std::realloc(a, 64);
    std::free(grown);
    std::free(b);
  });
  EXPECT_EQ(c.news, 0u);
  EXPECT_EQ(c.mallocs, 3u);
}

TEST(GameplayHeapTest, TenThousandBusyFramesTakeNothingFromTheHeap) {
  ASSERT_TRUE(WatchMalloc());
  PlayDirectory play;
  // Four large craft with the twin gun that never die, so all four fly and
  // fire through every frame; F1 starts a new game now and then.
  const LineUp lineUp = {{{"UN", 1}, {"DEUX", 1}, {"TROIS", 1}, {"QUATRE", 1}}};
  StartHeadlessGame(lineUp, {1, 0, 0}, 12345);
  // The whole key script is written before counting: scheduling takes memory,
  // delivering does not. A frame lasts at least 30 ms, so frames never run
  // past the script.
  RandomHands hands(678, 2000);
  for (std::uint32_t frame = 0; frame < kWarmUpFrames + kCountedFrames; ++frame) {
    hands.Schedule(frame * 30);
  }
  for (int frame = 0; frame < kWarmUpFrames; ++frame) PlayPass();

  std::size_t newGames = 0, shotsInFlight = 0, enemyFrames = 0, bonusFrames = 0;
  const HeapCount counted = Count([&] {
    for (int frame = 0; frame < kCountedFrames; ++frame) {
      RunFrame();
      for (const PlayerCraft& craft : world.players) {
        for (const Shot& shot : craft.shots) shotsInFlight += shot.active;
      }
      for (const Enemy& enemy : world.enemies) {
        enemyFrames += enemy.active && enemy.kind < 10;
        bonusFrames += enemy.active && enemy.kind >= 10;
      }
      newGames += AnswerF1();
    }
  });
  EndHeadlessGame();

  EXPECT_EQ(counted.news, 0u);
  EXPECT_EQ(counted.mallocs, 0u);
  // It was a busy game: shots, enemies and bonuses in every part of it.
  EXPECT_GT(shotsInFlight, std::size_t{kCountedFrames} * 20);
  EXPECT_GT(enemyFrames, std::size_t{kCountedFrames} * 2);
  EXPECT_GT(bonusFrames, 0u);
  EXPECT_GT(newGames, 0u);
}

}  // namespace
}  // namespace escadrille
