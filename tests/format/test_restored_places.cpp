// The set of places that restoring entries would make: every claim must
// find what the claims before it took, however many there were and however
// much room the set was given at first.
#include "format/restored_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using ekzip::format::PlaceKeys;
using ekzip::format::RestoredPlaces;

const char* ClaimName(RestoredPlaces& places, const std::string& name) {
    PlaceKeys keys;
    const size_t number = keys.Add(name);
    return places.Claim(keys, number);
}

std::string FileName(int i) {
    return "d" + std::to_string(i % 50) + "/e" + std::to_string(i % 7) + "/f" + std::to_string(i) +
           ".txt";
}

// Thousands of files, past the first room and past any small reservation,
// so that the sets grow while earlier claims must still be found.
TEST(RestoredPlaces, ClaimsFindEveryEarlierPlaceWhateverTheReservation) {
    constexpr int kFiles = 5000;
    for (size_t reserved : {size_t(0), size_t(10), size_t(kFiles), SIZE_MAX}) {
        RestoredPlaces places;
        places.Reserve(reserved);
        for (int i = 0; i < kFiles; ++i)
            ASSERT_EQ(ClaimName(places, FileName(i)), nullptr) << reserved << " " << i;
        for (int i = 0; i < kFiles; i += 97)
            EXPECT_STREQ(ClaimName(places, FileName(i)), ekzip::format::kSameFileRefusal)
                << reserved << " " << i;
        EXPECT_STREQ(ClaimName(places, "d7/e0"), "its name is a folder of an earlier entry")
            << reserved;
        EXPECT_STREQ(ClaimName(places, FileName(4321) + "/below.txt"),
                     "a folder of its name is a file of an earlier entry")
            << reserved;
        EXPECT_EQ(ClaimName(places, "d7/e0/new.txt"), nullptr) << reserved;
    }
}

} // namespace
