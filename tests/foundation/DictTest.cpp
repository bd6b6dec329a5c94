/*
 * Checks how values in parsed JSON are read as text, integers and booleans, and what counts as
 * empty. A table-driven test parses a small body and reads the same key in three ways, so the
 * conversions of one value are pinned together. Plain tests then cover empty or mistyped
 * containers and the bodies the parser must refuse.
 */
#include "platform/foundation/Dict.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct ReadCase {
    const char* json;  // {"v": ...}
    // Expected results of the three reads; a missing key, a null or an object gives empty text, 0
    // and false.
    const char* text;
    qint64 integer;
    bool flag;
};

class DictReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DictReading, ReadsValuesTheWayThePhonePlatformDid) {
    const ReadCase& c = GetParam();
    const auto parsed = parseJson(QByteArray(c.json));
    // Ends the case on a failed parse, since the optional is dereferenced next.
    ASSERT_TRUE(parsed.has_value()) << c.json;
    const Dict dict = parsed->toMap();
    EXPECT_EQ(readString(dict, "v"), QString::fromUtf8(c.text)) << c.json;
    EXPECT_EQ(readInteger(dict, "v"), c.integer) << c.json;
    EXPECT_EQ(readBool(dict, "v"), c.flag) << c.json;
}

// The reads do not follow from one another: "yes" is true yet gives 0, while "12abc" keeps its
// whole text, gives 12 from its leading digits and is true.
INSTANTIATE_TEST_SUITE_P(
    Values, DictReading,
    ::testing::Values(
        ReadCase{R"({"v": 1})", "1", 1, true}, ReadCase{R"({"v": "1"})", "1", 1, true},
        ReadCase{R"({"v": "12abc"})", "12abc", 12, true},
        ReadCase{R"({"v": " -7"})", " -7", -7, true}, ReadCase{R"({"v": "abc"})", "abc", 0, false},
        ReadCase{R"({"v": 2.75})", "2.75", 2, true},
        ReadCase{R"({"v": 1234567890123})", "1234567890123", 1234567890123, true},
        ReadCase{R"({"v": true})", "1", 1, true}, ReadCase{R"({"v": null})", "", 0, false},
        ReadCase{R"({"w": 5})", "", 0, false}, ReadCase{R"({"v": "0"})", "0", 0, false},
        ReadCase{R"({"v": "yes"})", "yes", 0, true}, ReadCase{R"({"v": {"a": 1}})", "", 0, false}));

TEST(Dict, NullAndEmptyContainersAreEmpty) {
    const Dict dict = parseJson(R"({"n": null, "s": "", "a": [], "d": {}, "z": 0})")->toMap();
    for (const char* key : {"n", "s", "a", "d", "missing"}) {
        EXPECT_TRUE(isEmptyValue(dict.value(key))) << key;
    }
    // A zero is a value, not an absence.
    EXPECT_FALSE(isEmptyValue(dict.value("z")));
    // A value of another kind reads as an empty container.
    EXPECT_TRUE(readDict(dict, "s").isEmpty());
    EXPECT_TRUE(readArray(dict, "d").isEmpty());
}

TEST(Dict, RejectsBodiesThatAreNotUtf8Json) {
    EXPECT_FALSE(parseJson("<html>oops</html>").has_value());
    EXPECT_FALSE(parseJson("").has_value());
    // Malformed UTF-8 inside a string: stray bytes, an overlong form, an encoded surrogate, a
    // cut sequence, a five-byte form.
    for (const char* bad :
         {"{\"v\": \"\xff\xfe\"}", "{\"v\": \"\xc0\xaf\"}", "{\"v\": \"\xed\xa0\x80\"}",
          "{\"v\": \"\xe4\xb8\"}", "{\"v\": \"\xf8\x88\x80\x80\x80\"}"}) {
        // Printed as hex because these bytes are not valid UTF-8 text.
        EXPECT_FALSE(parseJson(bad).has_value()) << QByteArray(bad).toHex().constData();
    }
    EXPECT_EQ(readString(parseJson(QStringLiteral("{\"v\": \"中文\"}").toUtf8())->toMap(), "v"),
              QStringLiteral("中文"));
    // A byte-order mark before the text is allowed.
    EXPECT_EQ(readString(parseJson("\xef\xbb\xbf{\"v\": \"x\"}")->toMap(), "v"), "x");
}

}  // namespace
