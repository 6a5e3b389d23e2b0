#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <vector>

using platform::Archivable;
using platform::Files;
using platform::KeyedArchive;
using platform::KeyedDecoder;
using platform::KeyedEncoder;
using platform::PropertyList;
using platform::Value;

namespace {

struct Login : Archivable {
    std::optional<std::string> username;
    std::string archiveClassName() const override { return "Login"; }
    void encodeWithCoder(KeyedEncoder& c) const override { c.encodeString(username, "kusername"); }
    void initWithCoder(KeyedDecoder& c) override { username = c.decodeString("kusername"); }
};

struct Record : Archivable {
    int32_t type = 0;
    int64_t big = 0;
    bool flag = false;
    double time = 0;
    std::optional<std::string> path;
    std::optional<std::string> title;
    std::optional<std::set<std::string>> installs;
    std::optional<std::vector<std::string>> order;
    std::shared_ptr<Login> login;
    std::shared_ptr<Login> otherLogin;

    std::string archiveClassName() const override { return "Record"; }
    std::vector<std::string> archiveClassHierarchy() const override { return {"Record", "BaseRecord", "NSObject"}; }
    void encodeWithCoder(KeyedEncoder& c) const override
    {
        c.encodeInt32(type, "sharingModeKey");
        c.encodeInt64(big, "big");
        c.encodeBool(flag, "singleSignOnKey");
        c.encodeDouble(time, "lastRewardTimeKey");
        c.encodeString(path, "VideoPathKey");
        c.encodeString(title, "kYtTitleKey");
        if (installs)
            c.encodeStringSet(*installs, "appCircleInstalls");
        if (order)
            c.encodeStringArray(*order, "order");
        c.encodeObject(login.get(), "login");
        c.encodeObject(otherLogin.get(), "otherLogin");
    }
    void initWithCoder(KeyedDecoder& c) override
    {
        type = c.decodeInt32("sharingModeKey");
        big = c.decodeInt64("big");
        flag = c.decodeBool("singleSignOnKey");
        time = c.decodeDouble("lastRewardTimeKey");
        path = c.decodeString("VideoPathKey");
        title = c.decodeString("kYtTitleKey");
        installs = c.decodeStringSet("appCircleInstalls");
        order = c.decodeStringArray("order");
        login = c.decodeObject<Login>("login");
        otherLogin = c.decodeObject<Login>("otherLogin");
    }
};

// A linked node, to show that an object reachable from itself neither hangs the encoder nor the decoder.
struct Node : Archivable {
    int32_t id = 0;
    std::shared_ptr<Node> next;
    std::string archiveClassName() const override { return "Node"; }
    void encodeWithCoder(KeyedEncoder& c) const override
    {
        c.encodeInt32(id, "id");
        c.encodeObject(next.get(), "next");
    }
    void initWithCoder(KeyedDecoder& c) override
    {
        id = c.decodeInt32("id");
        next = c.decodeObject<Node>("next");
    }
};

Record sampleRecord()
{
    Record r;
    r.type = -9;
    r.big = std::numeric_limits<int64_t>::min() + 1;
    r.flag = true;
    r.time = 812345678.125;
    r.path = "/home/u/Documents/AR/AR_Video.mp4";
    r.title = std::nullopt;
    r.installs = std::set<std::string>{"1300000001.5", "1300000002.25", ""};
    r.order = std::vector<std::string>{"b", "a", "b"};
    r.login = std::make_shared<Login>();
    r.login->username = "dog owner";
    return r;
}

TEST(KeyedArchiveTest, RoundTripWithNestedObjectsSetsAndNone)
{
    TempFolder dir;
    const std::string path = dir / "sharingSettings.plist";
    ASSERT_TRUE(KeyedArchive::write(path, sampleRecord(), "sharingDataKey"));
    auto back = KeyedArchive::read<Record>(path, "sharingDataKey");
    ASSERT_TRUE(back);
    Record expected = sampleRecord();
    EXPECT_EQ(back->type, expected.type);
    EXPECT_EQ(back->big, expected.big);
    EXPECT_TRUE(back->flag);
    EXPECT_DOUBLE_EQ(back->time, expected.time);
    EXPECT_EQ(back->path, expected.path);
    EXPECT_FALSE(back->title);
    EXPECT_EQ(back->installs, expected.installs);
    EXPECT_EQ(back->order, expected.order);
    ASSERT_TRUE(back->login);
    EXPECT_EQ(back->login->username, "dog owner");
    EXPECT_FALSE(back->otherLogin);

    // Missing keys read as 0, no and none.
    Record empty;
    empty.login = std::make_shared<Login>();
    auto fresh = KeyedArchive::unarchive<Record>(*KeyedArchive::archivedData(empty, "root"), "root");
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->installs);
    EXPECT_FALSE(fresh->order);
    ASSERT_TRUE(fresh->login);
    EXPECT_FALSE(fresh->login->username);
}

TEST(KeyedArchiveTest, FileHasTheKeyedArchiveLayout)
{
    TempFolder dir;
    const std::string path = dir / "a.plist";
    Record r = sampleRecord();
    r.otherLogin = r.login; // the same object twice is stored once
    ASSERT_TRUE(KeyedArchive::write(path, r, "sharingDataKey"));
    auto bytes = Files::read(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");

    Value v = *PropertyList::read(path);
    EXPECT_EQ(v["$archiver"].asString(), "NSKeyedArchiver");
    EXPECT_EQ(v["$version"].asInteger(), 100000);
    const auto& objects = v["$objects"];
    EXPECT_EQ(objects[0].asString(), "$null");
    int64_t rootIndex = v["$top"]["sharingDataKey"]["CF$UID"].asInteger();
    const Value& root = objects[rootIndex];
    EXPECT_EQ(root["sharingModeKey"].asInteger(), -9);
    EXPECT_TRUE(root["singleSignOnKey"].isBool());
    EXPECT_EQ(root["kYtTitleKey"]["CF$UID"].asInteger(), 0);
    EXPECT_EQ(objects[root["VideoPathKey"]["CF$UID"].asInteger()].asString(), *r.path);
    EXPECT_EQ(root["login"], root["otherLogin"]);
    const Value& cls = objects[root["$class"]["CF$UID"].asInteger()];
    EXPECT_EQ(cls["$classname"].asString(), "Record");
    EXPECT_EQ(cls["$classes"][1].asString(), "BaseRecord");
    const Value& set = objects[root["appCircleInstalls"]["CF$UID"].asInteger()];
    EXPECT_EQ(objects[set["$class"]["CF$UID"].asInteger()]["$classname"].asString(), "NSSet");
    EXPECT_EQ(set["NS.objects"].size(), 3u);
}

TEST(KeyedArchiveTest, WrongClassReadsAsAbsent)
{
    TempFolder dir;
    Login login;
    login.username = "x";
    ASSERT_TRUE(KeyedArchive::write(dir / "a.plist", login, "sharingDataKey"));
    EXPECT_FALSE(KeyedArchive::read<Record>(dir / "a.plist", "sharingDataKey"));
    EXPECT_FALSE(KeyedArchive::read<Login>(dir / "a.plist", "otherKey"));
    EXPECT_TRUE(KeyedArchive::read<Login>(dir / "a.plist", "sharingDataKey"));

    // A nested object of the wrong class is none; the rest of the record stays.
    struct Impostor : Login {
        std::string archiveClassName() const override { return "Impostor"; }
    };
    Record r = sampleRecord();
    r.login = std::make_shared<Impostor>();
    auto back = KeyedArchive::unarchive<Record>(*KeyedArchive::archivedData(r, "root"), "root");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->login);
    EXPECT_EQ(back->path, r.path);

    // A plain property list is no keyed archive.
    Value plain = Value::dictionary();
    plain.set("sharingDataKey", 1);
    ASSERT_TRUE(PropertyList::write(dir / "plain.plist", plain));
    EXPECT_FALSE(KeyedArchive::read<Record>(dir / "plain.plist", "sharingDataKey"));
}

TEST(KeyedArchiveTest, TruncatedOrCorruptFileReadsAsAbsent)
{
    TempFolder dir;
    auto bytes = *KeyedArchive::archivedData(sampleRecord(), "characterStatus");
    for (size_t n = 0; n < bytes.size(); ++n) {
        Value::Data cut(bytes.begin(), bytes.begin() + n);
        EXPECT_FALSE(KeyedArchive::unarchive<Record>(cut, "characterStatus")) << n;
    }
    ASSERT_TRUE(Files::writeAtomically(dir / "characterStatus.plist",
        Value::Data(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3)));
    EXPECT_FALSE(KeyedArchive::read<Record>(dir / "characterStatus.plist", "characterStatus"));
    EXPECT_FALSE(KeyedArchive::read<Record>(dir / "missing.plist", "characterStatus"));

    // Flipped bytes anywhere: no crash, whatever the result.
    for (size_t i = 0; i < bytes.size(); ++i) {
        Value::Data flipped = bytes;
        flipped[i] ^= 0x5a;
        KeyedArchive::unarchive<Record>(flipped, "characterStatus");
    }
}

TEST(KeyedArchiveTest, MistypedAndOutOfRangeFieldsReadAsDefaults)
{
    KeyedEncoder e;
    struct Odd : Archivable {
        std::string archiveClassName() const override { return "Record"; }
        void encodeWithCoder(KeyedEncoder& c) const override
        {
            c.encodeString("text", "sharingModeKey"); // a string where a number belongs
            c.encodeInt64(int64_t(1) << 40, "big"); // fine as 64 bits
            c.encodeInt64(int64_t(1) << 40, "lastRewardTimeKey"); // an integer reads as a double
            c.encodeInt32(5, "VideoPathKey"); // a number where a string belongs
            c.encodeStringArray({"a"}, "appCircleInstalls"); // an array where a set belongs
            c.encodeStringSet({"a"}, "order"); // and the other way round
            c.encodeInt64(int64_t(1) << 40, "singleSignOnKey");
        }
        void initWithCoder(KeyedDecoder&) override { }
    } odd;
    e.encodeObject(&odd, "root");
    auto d = KeyedDecoder::fromArchive(e.archive());
    ASSERT_TRUE(d);
    auto r = d->decodeObject<Record>("root");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 0);
    EXPECT_EQ(r->big, int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(r->time, double(int64_t(1) << 40));
    EXPECT_FALSE(r->path);
    EXPECT_FALSE(r->installs);
    EXPECT_FALSE(r->order);
    EXPECT_TRUE(r->flag);

    struct Wide : Archivable {
        std::string archiveClassName() const override { return "Record"; }
        void encodeWithCoder(KeyedEncoder& c) const override { c.encodeInt64(int64_t(1) << 40, "sharingModeKey"); }
        void initWithCoder(KeyedDecoder&) override { }
    } wide;
    auto w = KeyedArchive::unarchive<Record>(*KeyedArchive::archivedData(wide, "root"), "root");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->type, 0);
}

TEST(KeyedArchiveTest, ObjectReachableFromItself)
{
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->id = 1;
    b->id = 2;
    a->next = b;
    b->next = a;
    auto bytes = KeyedArchive::archivedData(*a, "root");
    a->next.reset(); // break the cycle for the test's own cleanup
    ASSERT_TRUE(bytes);
    auto back = KeyedArchive::unarchive<Node>(*bytes, "root");
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->next);
    EXPECT_EQ(back->next->id, 2);
    EXPECT_FALSE(back->next->next); // the reference back to the root reads as none
}

// Objects nest at most 256 deep, so that a hostile file cannot exhaust the stack: a chain of 256 reads whole,
// and in a longer one everything past the 256th reads as none.
TEST(KeyedArchiveTest, ObjectsNestAtMost256Deep)
{
    for (auto [length, read] : {std::pair{256, 256}, std::pair{257, 256}, std::pair{2000, 256}}) {
        SCOPED_TRACE(length);
        auto root = std::make_shared<Node>();
        Node* last = root.get();
        for (int i = 1; i < length; ++i) {
            last->next = std::make_shared<Node>();
            last = last->next.get();
            last->id = i;
        }
        auto bytes = KeyedArchive::archivedData(*root, "root");
        ASSERT_TRUE(bytes);
        auto back = KeyedArchive::unarchive<Node>(*bytes, "root");
        ASSERT_TRUE(back);
        int count = 0;
        for (const Node* at = back.get(); at; at = at->next.get()) {
            EXPECT_EQ(at->id, count);
            ++count;
        }
        EXPECT_EQ(count, read);
        // Let go of the chains link by link.
        for (auto* chain : {&root, &back})
            while (*chain)
                *chain = std::shared_ptr<Node>((*chain)->next);
    }
}

// Each object refers to the next one twice: read as a tree, forty levels would be 2^40 objects. Reading stops
// following references past its limit, so such a file reads at once, its far objects as none.
TEST(KeyedArchiveTest, SharedObjectsReferredToOverAndOverStopAtTheLimit)
{
    struct Pair : Archivable {
        std::shared_ptr<Pair> left, right;
        std::string archiveClassName() const override { return "Pair"; }
        void encodeWithCoder(KeyedEncoder& c) const override
        {
            c.encodeObject(left.get(), "left");
            c.encodeObject(right.get(), "right");
        }
        void initWithCoder(KeyedDecoder& c) override
        {
            left = c.decodeObject<Pair>("left");
            right = c.decodeObject<Pair>("right");
        }
    };
    auto count = [](const Pair& root) {
        size_t n = 0;
        std::vector<const Pair*> open{&root};
        while (!open.empty()) {
            const Pair* p = open.back();
            open.pop_back();
            ++n;
            for (const Pair* child : {p->left.get(), p->right.get()})
                if (child)
                    open.push_back(child);
        }
        return n;
    };
    for (int levels : {4, 40}) {
        auto root = std::make_shared<Pair>();
        for (int i = 0; i < levels; ++i) {
            auto above = std::make_shared<Pair>();
            above->left = above->right = root;
            root = above;
        }
        auto bytes = KeyedArchive::archivedData(*root, "root");
        ASSERT_TRUE(bytes);
        auto back = KeyedArchive::unarchive<Pair>(*bytes, "root");
        ASSERT_TRUE(back);
        if (levels == 4)
            EXPECT_EQ(count(*back), 31u); // well inside the limit: the whole tree
        else
            EXPECT_LE(count(*back), 10000u);
    }
}

TEST(KeyedArchiveTest, ReadsTheXmlFormWithMutableClasses)
{
    // The XML form of an archive as older versions of the app wrote it.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string>
<key>$objects</key><array>
  <string>$null</string>
  <dict><key>$class</key><dict><key>CF$UID</key><integer>5</integer></dict>
        <key>sharingModeKey</key><integer>2</integer>
        <key>VideoPathKey</key><dict><key>CF$UID</key><integer>2</integer></dict>
        <key>appCircleInstalls</key><dict><key>CF$UID</key><integer>3</integer></dict></dict>
  <dict><key>$class</key><dict><key>CF$UID</key><integer>7</integer></dict>
        <key>NS.string</key><string>/old/path.mp4</string></dict>
  <dict><key>$class</key><dict><key>CF$UID</key><integer>6</integer></dict>
        <key>NS.objects</key><array><dict><key>CF$UID</key><integer>4</integer></dict></array></dict>
  <string>1300000001.5</string>
  <dict><key>$classname</key><string>Record</string>
        <key>$classes</key><array><string>Record</string><string>NSObject</string></array></dict>
  <dict><key>$classname</key><string>NSMutableSet</string>
        <key>$classes</key><array><string>NSMutableSet</string><string>NSSet</string><string>NSObject</string></array></dict>
  <dict><key>$classname</key><string>NSMutableString</string>
        <key>$classes</key><array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array></dict>
</array>
<key>$top</key><dict><key>sharingDataKey</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$version</key><integer>100000</integer>
</dict></plist>
)";
    auto r = KeyedArchive::unarchive<Record>(Value::Data(xml.begin(), xml.end()), "sharingDataKey");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 2);
    EXPECT_FALSE(r->flag);
    EXPECT_EQ(r->path, "/old/path.mp4");
    EXPECT_EQ(r->installs, (std::set<std::string>{"1300000001.5"}));
    EXPECT_FALSE(r->title);
}

} // namespace
