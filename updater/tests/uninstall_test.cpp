#include "updater/uninstall.h"

#include "updater/log.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

const std::u16string kKey = std::u16string(u"HKEY_CURRENT_USER\\") + kUninstallKey;

std::vector<uint8_t> utf16(std::u16string_view text, bool terminator = true) {
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminator) out.insert(out.end(), {0, 0});
    return out;
}

class Uninstall : public UpdaterTest {
  protected:
    void SetUp() override {
        ctx.debugMode = true;
        openDebugLog(ctx);
        os.localTime = d::SystemTime{2024, 3, 2, 5, 10, 0, 0, 0};
        ctx.updateTo = folder();
        setVersion(5, u"2.4.1");
    }
    void setVersion(int32_t version, std::u16string_view display) {
        ctx.versionRecord = {};
        ctx.versionRecord.version = version;
        std::vector<uint8_t> bytes = utf16(display, false);
        ctx.versionRecord.displayLength = static_cast<uint32_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), ctx.versionRecord.displayVersion);
    }
    void entry(uint32_t type, std::vector<uint8_t> location) {
        state.createRegistryKey(kKey);
        state.setRegistryValue(kKey, u"InstallLocation", type, std::move(location));
    }
    const d::RegistryValue* value(std::u16string_view name) {
        keys = state.loadRegistry();
        d::RegistryKey* k = d::DesktopState::findKey(keys, kKey);
        return k ? k->find(name) : nullptr;
    }
    std::vector<std::string> lines() {
        closeDebugLog(ctx);
        return logLines();
    }
    std::vector<d::RegistryKey> keys;
};

TEST_F(Uninstall, WritesEveryValueWithItsLength) {
    entry(d::kRegSz, utf16(folder()));
    updateUninstallEntry(ctx);
    struct Want {
        const char16_t* name;
        std::u16string text;
    } wants[] = {
        {u"DisplayVersion", u"2.4.1"},
        {u"DisplayName", u"Marvolen Desktop"},
        {u"Inno Setup: Icon Group", u"Marvolen Desktop"},
        {u"InstallDate", u"20240305"},
        {u"Publisher", u"Marvolen"},
        {u"HelpLink", u"https://marvolen.com/"},
        {u"URLInfoAbout", u"https://marvolen.com/"},
        {u"URLUpdateInfo", u"https://marvolen.com/"},
    };
    for (const Want& w : wants) {
        const d::RegistryValue* v = value(w.name);
        ASSERT_NE(v, nullptr) << d::toUtf8(w.name);
        EXPECT_EQ(v->type, d::kRegSz);
        EXPECT_EQ(v->data, utf16(w.text)) << d::toUtf8(w.name);
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{"Updating registry..",
                                                 "Checking registry install location.."}));
}

TEST_F(Uninstall, TheDisplayVersionLosesAnOddLastByte) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> written;
    } cases[] = {
        {{'1', 0, '.', 0, '2', 0, 'x'}, {'1', 0, '.', 0, '2', 0, 0, 0}},
        {{}, {0, 0}},
        {std::vector<uint8_t>(63, 'a'),
         [] {
             std::vector<uint8_t> v(62, 'a');
             v.insert(v.end(), {0, 0});
             return v;
         }()},
    };
    entry(d::kRegSz, utf16(folder()));
    for (const Case& c : cases) {
        ctx.versionRecord = {};
        ctx.versionRecord.version = 3;
        ctx.versionRecord.displayLength = static_cast<uint32_t>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), ctx.versionRecord.displayVersion);
        updateUninstallEntry(ctx);
        const d::RegistryValue* v = value(u"DisplayVersion");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->data, c.written);
    }
}

TEST_F(Uninstall, NoVersionTouchesNothing) {
    for (int32_t version : {0, 0x7FFFFFFF, 0x7FFFFFFE}) {
        setVersion(version, u"1.0");
        updateUninstallEntry(ctx);
    }
    EXPECT_FALSE(exists(stateDir / "registry"));
    EXPECT_TRUE(lines().empty());
}

TEST_F(Uninstall, AMissingKeyIsNotCreated) {
    updateUninstallEntry(ctx);
    EXPECT_TRUE(state.loadRegistry().empty());
    EXPECT_EQ(lines(), std::vector<std::string>{"Updating registry.."});
}

TEST_F(Uninstall, InstallLocationsThatKeepTheEntryUnchanged) {
    setenv("MW_TEST_INSTALL", install.path().c_str(), 1);
    struct Case {
        const char* name;
        bool present;
        uint32_t type;
        std::vector<uint8_t> data;
        bool written;
    } cases[] = {
        {"missing", false, d::kRegSz, {}, false},
        {"a number", true, d::kRegDword, {1, 0, 0, 0}, false},
        {"another installation", true, d::kRegSz, utf16(u"/elsewhere/Marvolen/"), false},
        {"longer than the buffer", true, d::kRegSz, utf16(std::u16string(5000, u'a')), false},
        {"fills the buffer without a terminator", true, d::kRegSz,
         utf16(std::u16string(4096, u'a'), false), false},
        {"expandable", true, d::kRegExpandSz, utf16(u"%MW_TEST_INSTALL%/"), true},
        {"with dots and no separator at the end", true, d::kRegSz, utf16(folder() + u"sub/.."),
         true},
        {"in another letter case", true, d::kRegSz,
         utf16(d::fromUtf8(install.path() + "/").substr(0, 1) +
               [this] {
                   std::u16string rest = folder().substr(1);
                   for (char16_t& c : rest)
                       c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
                   return rest;
               }()),
         true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(stateDir / "registry");
        state.createRegistryKey(kKey);
        if (c.present) state.setRegistryValue(kKey, u"InstallLocation", c.type, c.data);
        updateUninstallEntry(ctx);
        EXPECT_EQ(value(u"DisplayVersion") != nullptr, c.written) << c.name;
    }
    unsetenv("MW_TEST_INSTALL");
    EXPECT_TRUE(contains(
        lines(),
        "Install location '\\elsewhere\\Marvolen\\' is not the updated "
        "folder '" +
            [this] {
                std::string f = install.path() + "/";
                std::replace(f.begin(), f.end(), '/', '\\');
                return f;
            }() +
            "'; registry left alone."));
}

}  // namespace
}  // namespace updater::testing
