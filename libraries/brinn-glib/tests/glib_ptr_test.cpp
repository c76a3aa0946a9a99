#include <brinn/glib_ptr.h>
#include <gtest/gtest.h>

#include <new>
#include <utility>

namespace {

using brinn::GCharPtr;
using brinn::GObjectPtr;

// Watches an object: `gone` turns true when it is finalized.
struct Watch {
  bool gone = false;
  explicit Watch(GObject* object) {
    g_object_weak_ref(
        object, [](gpointer data, GObject*) { static_cast<Watch*>(data)->gone = true; }, this);
  }
};

TEST(GObjectPtr, AdoptRefAndMoveEachHoldOneReference) {
  // adopt takes over the creator's reference: the last owner's end finalizes.
  auto owner = GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  Watch watch(owner.get());
  {
    auto second = GObjectPtr<GObject>::ref(owner.get());
    EXPECT_EQ(second.get(), owner.get());
  }
  EXPECT_FALSE(watch.gone);
  GObjectPtr<GObject> moved(std::move(owner));
  EXPECT_FALSE(owner);
  EXPECT_FALSE(watch.gone);
  moved.reset();
  EXPECT_TRUE(watch.gone);

  // ref sinks a floating reference instead of adding one.
  auto* floating = G_OBJECT(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
  ASSERT_TRUE(g_object_is_floating(floating));
  Watch sunk_watch(floating);
  {
    auto sunk = GObjectPtr<GObject>::ref(floating);
    EXPECT_FALSE(g_object_is_floating(sunk.get()));
  }
  EXPECT_TRUE(sunk_watch.gone);

  // A floating variant is sunk the same way; a null stays null.
  auto variant = GObjectPtr<GVariant>::ref(g_variant_new_int32(7));
  EXPECT_FALSE(g_variant_is_floating(variant.get()));
  EXPECT_FALSE(GObjectPtr<GObject>::ref(nullptr));
}

TEST(GObjectPtr, OutAndReleaseServeCCalls) {
  auto owner = GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  Watch first(owner.get());
  // out drops what was held before lending the slot.
  GObject** slot = owner.out();
  EXPECT_TRUE(first.gone);
  *slot = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Watch second(owner.get());
  // release hands the reference back: the owner no longer drops it.
  GObject* raw = owner.release();
  EXPECT_FALSE(owner);
  EXPECT_FALSE(second.gone);
  g_clear_object(&raw);
  EXPECT_TRUE(second.gone);

  GCharPtr text(g_strdup("held"));
  EXPECT_STREQ(text.get(), "held");
  char** chars = text.out();
  EXPECT_EQ(text.get(), nullptr);
  *chars = g_strdup("again");
  EXPECT_STREQ(text.get(), "again");
}

struct Boxed {
  int* ended;
  ~Boxed() { ++*ended; }
};

}  // namespace

template <>
struct brinn::GRefTraits<Boxed> : brinn::GRcBoxTraits {};

namespace {

TEST(GRcBoxTraits, TheLastReferenceDestroysTheObjectOnce) {
  int ended = 0;
  auto* made = new (g_rc_box_alloc0(sizeof(Boxed))) Boxed{&ended};
  auto owner = GObjectPtr<Boxed>::adopt(made);
  {
    auto more = GObjectPtr<Boxed>::ref(made);
    auto again = GObjectPtr<Boxed>::ref(made);
  }
  EXPECT_EQ(ended, 0);
  owner.reset();
  EXPECT_EQ(ended, 1);
}

}  // namespace
