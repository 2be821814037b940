// The wallet: amounts kept only in the stored settings under "<name>Amount", the coin
// default that counts until the first change, spending and its refusal, videos as a kind
// of price that is never a balance, and changes that would leave the 32-bit range.

#include "economy/player_wallet.h"
#include "platform/scene/scene.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <limits>

namespace {

using Templates::PlayerWallet;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The lowest value has no positive counterpart in 32 bits: its magnitude is kMax + 1, which the
// range test below relies on.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Compared as a whole with EXPECT_STREQ, so a change of even one space in the thrown text fails
// the test.
const char* const kVideoMessage =
    "If the price of the product is a video, then the required number of videos for the purchase of the product "
    "should automatically decrease after each viewing of the video for this product. Implemented in Universal Shop "
    "Tab.";

// Each test loads its own wallet through LoadWallet and then checks three things: the answers of
// the wallet, the raw settings behind it, and how many changes were announced.
class Wallet : public testing_support::RuntimeTest {
 protected:
  // Loads a scene holding one wallet and listens to its changes. The default is set while the
  // scene is being built. Every call subscribes again, and changes_ carries on across calls, so a
  // test that loads repeatedly must reset it before counting.
  PlayerWallet& LoadWallet(int32_t defaultCoins = 100, const std::string& scene = "Shop") {
    Load(scene, [defaultCoins](platform::Scene& s) {
      s.CreateObject("Wallet").AddComponent<PlayerWallet>().defaultCoins = defaultCoins;
    });
    PlayerWallet& w = PlayerWallet::Instance();
    // The handler reads the settings instead of asking the wallet: this catches an announcement
    // made before the amount is written. The fallback of -1 would show a missing key.
    w.OnCurrencyChanged.Add(platform::Delegate<>::Bind(&w, [this] {
      ++changes_;
      seenInHandler_ = runtime_.GetSettings().GetInt("CoinAmount", -1);
    }));
    return w;
  }
  platform::Settings& Store() { return runtime_.GetSettings(); }

  int changes_ = 0;
  int32_t seenInHandler_ = -1;
};

TEST_F(Wallet, AFreshInstallHasTheDefaultCoinsAndNoGemsWithoutStoringAnything) {
  PlayerWallet& w = LoadWallet(100);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Coin"), 100);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Gem"), 0);
  EXPECT_TRUE(w.HasCurrency("Coin", 100));
  EXPECT_FALSE(w.HasCurrency("Coin", 101));
  EXPECT_TRUE(Store().Entries().empty()) << "reads store nothing";
  EXPECT_EQ(changes_, 0);
}

// Traced: 100 + 25 = 125, 125 - 5 = 120, 120 - (-5) = 125, then gems 0 + 3 = 3. That is four calls
// and four announcements.
TEST_F(Wallet, ChangesStoreTheNewAmountAndAnnounceIt) {
  PlayerWallet& w = LoadWallet(100);
  w.IncreaseCurrency("Coin", 25);
  EXPECT_EQ(Store().GetInt("CoinAmount"), 125);
  EXPECT_EQ(seenInHandler_, 125) << "handlers run after the amount is stored";
  w.DecreaseCurrency("Coin", 5);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Coin"), 120);
  w.DecreaseCurrency("Coin", -5);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Coin"), 125) << "a negative decrease adds";
  w.IncreaseCurrency("Gem", 3);
  EXPECT_EQ(Store().GetInt("GemAmount"), 3);
  EXPECT_EQ(changes_, 4);
}

// Adding zero turns the unsaved default of 100 into a stored amount, so it has a lasting effect
// although the balance looks the same.
TEST_F(Wallet, AChangeByZeroStoresTheAmountAndStillAnnouncesIt) {
  PlayerWallet& w = LoadWallet(100);
  w.IncreaseCurrency("Coin", 0);
  EXPECT_TRUE(Store().HasKey("CoinAmount"));
  EXPECT_EQ(Store().GetInt("CoinAmount"), 100);
  EXPECT_EQ(changes_, 1);
}

TEST_F(Wallet, SpendingEverythingSucceedsAndOneMoreIsRefusedWithoutAnyChange) {
  PlayerWallet& w = LoadWallet(40);
  w.DecreaseCurrency("Coin", 40);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Coin"), 0);
  EXPECT_EQ(changes_, 1);
  // Brings the balance back to 40, so that a request for 41 misses by exactly one.
  w.IncreaseCurrency("Coin", 40);
  changes_ = 0;
  try {
    w.DecreaseCurrency("Coin", 41);
    FAIL() << "spending more than is held";
  } catch (const Templates::InsufficientCurrencyError& e) {
    EXPECT_STREQ(e.what(), "Player has no Coin currency. Check currency with HasCurrency(type, amount).");
  }
  // 40 + (-41) = -1, so the sign of the argument gives no way around the refusal.
  EXPECT_THROW(w.IncreaseCurrency("Coin", -41), Templates::InsufficientCurrencyError) << "a negative increase too";
  EXPECT_EQ(Store().GetInt("CoinAmount"), 40);
  EXPECT_EQ(changes_, 0) << "a refused change is not announced";
}

TEST_F(Wallet, HasCurrencyAnswers) {
  PlayerWallet& w = LoadWallet(0);
  struct Case {
    const char* type;
    int32_t amount;
    bool has;
  };
  // The balance is zero here, which makes 0 and -1 affordable and 1 not. Videos are affordable in
  // any amount, and a name never used before counts as a balance of zero.
  const Case cases[] = {
      {"Coin", 0, true}, {"Coin", 1, false}, {"Coin", -1, true}, {"Gem", 0, true},
      {"Gem", 1, false}, {"Video", 1000, true}, {"Video", kMax, true}, {"Star", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(w.HasCurrency(c.type, c.amount), c.has) << c.type << " " << c.amount;
}

TEST_F(Wallet, VideosAreAPriceNeverABalance) {
  PlayerWallet& w = LoadWallet();
  // Each call gets its own try block below, so one that fails to throw does not keep the others
  // from being checked.
  const std::function<void()> calls[] = {
      [&] { w.GetCurrencyCurrentValue("Video"); },
      [&] { w.IncreaseCurrency("Video", 1); },
      [&] { w.DecreaseCurrency("Video", 1); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "a video balance was used";
    } catch (const Templates::VideoCurrencyError& e) {
      EXPECT_STREQ(e.what(), kVideoMessage);
    }
  }
  EXPECT_TRUE(w.HasCurrency("Video", 5));
  EXPECT_FALSE(Store().HasKey("VideoAmount"));
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(w.GetCurrencyCurrentValue("video"), 0) << "only the exact name is refused";
}

TEST_F(Wallet, ANewCurrencyNameIsRegisteredOnItsFirstUse) {
  PlayerWallet& w = LoadWallet();
  w.IncreaseCurrency("Star", 3);
  EXPECT_EQ(Store().GetInt("StarAmount"), 3);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Star"), 3);
  EXPECT_EQ(changes_, 1);
}

// The settings outlive the scene loads while the default belongs to the wallet of each scene, so
// switching between A and B shows which of the two counts.
TEST_F(Wallet, TheCoinDefaultCountsOnlyUntilTheFirstCoinChange) {
  PlayerWallet& first = LoadWallet(100, "A");
  EXPECT_EQ(first.GetCurrencyCurrentValue("Coin"), 100);
  PlayerWallet& second = LoadWallet(250, "B");
  EXPECT_EQ(second.GetCurrencyCurrentValue("Coin"), 250) << "each scene's wallet has its own default";
  second.IncreaseCurrency("Gem", 1);
  EXPECT_EQ(LoadWallet(100, "A").GetCurrencyCurrentValue("Coin"), 100) << "a gem change stores no coins";
  // The zero change stores B's 250, which A then reads in place of its own 100.
  LoadWallet(250, "B").IncreaseCurrency("Coin", 0);
  EXPECT_EQ(LoadWallet(100, "A").GetCurrencyCurrentValue("Coin"), 250) << "from then on the stored amount wins";
}

TEST_F(Wallet, ChangesBeyondTheRangeOfAnAmountAreRefused) {
  struct Case {
    const char* what;
    int32_t start;
    bool increase;
    int32_t value;
  };
  // Each row lands on kMax + 1, the nearest value out of range: kMax + 1, (kMax - 10) + 11, and 0
  // - kMin.
  const Case cases[] = {
      {"one past the top", kMax, true, 1},
      {"a large reward on a large amount", kMax - 10, true, 11},
      {"taking away the lowest value adds two to the 31st", 0, false, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored before the wallet loads, so the row starts from this amount and not from the default
    // of 100.
    Store().SetInt("CoinAmount", c.start);
    PlayerWallet& w = LoadWallet();
    changes_ = 0;
    try {
      if (c.increase) {
        w.IncreaseCurrency("Coin", c.value);
      } else {
        w.DecreaseCurrency("Coin", c.value);
      }
      ADD_FAILURE() << "the change went through";
    } catch (const Templates::CurrencyRangeError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("outside the range of a 32-bit signed amount"));
      EXPECT_THAT(e.what(), testing::HasSubstr("nothing was changed"));
    }
    EXPECT_EQ(Store().GetInt("CoinAmount"), c.start);
    EXPECT_EQ(changes_, 0);
  }
  // The accepted side of the same limit: (kMax - 1) + 1 = kMax still fits.
  Store().SetInt("CoinAmount", kMax - 1);
  LoadWallet().IncreaseCurrency("Coin", 1);
  EXPECT_EQ(Store().GetInt("CoinAmount"), kMax) << "the top itself is a valid amount";
}

TEST_F(Wallet, ANegativeCoinDefaultIsReportedAndCountsAsZero) {
  PlayerWallet& w = LoadWallet(-5);
  // Checked before the first read of the balance, so the report must already be logged when
  // LoadWallet returns.
  EXPECT_EQ(log_.CountContaining("defaultCoins must be 0 or more, found -5"), 1);
  EXPECT_EQ(w.GetCurrencyCurrentValue("Coin"), 0);
}

}  // namespace
