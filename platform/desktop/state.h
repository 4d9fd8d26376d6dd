#pragma once
// The simulated services of the desktop keep their state in one folder, so
// that a test can prepare it and read it back across processes:
//
//   desktop.conf          settings of the simulation, one per line:
//                           shell running            a desktop shell is running
//                           shell fail <step> [hr]   that link of the shell chain fails
//                           shell empty <step>       that link succeeds with no object
//                           token elevated           the process token is elevated
//                           library missing <name>   the library does not load
//                           procedure missing <name> the library lacks the procedure
//                           dll-directories fail [code]  SetDefaultDllDirectories fails
//                           com fail [hr]            CoInitialize fails
//   registry              the registry: keys and typed values
//   message-box-answers   answers for the next message boxes, one per line
//   message-boxes.log     every message box shown, with its answer
//   pending-deletes       files to be deleted at the next restart (scheduled by an
//                         elevated token only, as on Windows)
//
// The folder is $MW_DESKTOP_STATE, or /tmp/marvolen-desktop-sim.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

struct RegistryValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegistryKey {
    std::u16string path;  // "HKEY_CURRENT_USER\\Software\\..."
    std::vector<RegistryValue> values;

    const RegistryValue* find(std::u16string_view name) const;
    void set(std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
};

struct MessageBoxRecord {
    std::u16string caption;
    uint32_t style = 0;
    int32_t answer = 0;
    std::u16string text;
};

class DesktopState {
  public:
    explicit DesktopState(std::string folder);
    static std::string defaultFolder();

    const std::string& folder() const { return folder_; }

    // Settings: the lines of desktop.conf, split at blanks.
    std::vector<std::vector<std::string>> settings() const;
    bool hasSetting(std::initializer_list<std::string_view> words) const;
    // The word after the given words, when a line begins with them.
    std::optional<std::string> settingValue(std::initializer_list<std::string_view> words) const;
    void writeSettings(const std::vector<std::string>& lines) const;

    // Registry; keys match ignoring the case of ASCII letters.
    std::vector<RegistryKey> loadRegistry() const;
    void saveRegistry(const std::vector<RegistryKey>& keys) const;
    static RegistryKey* findKey(std::vector<RegistryKey>& keys, std::u16string_view path);
    void setRegistryValue(std::u16string_view keyPath, std::u16string_view name, uint32_t type,
                          std::vector<uint8_t> data) const;
    void createRegistryKey(std::u16string_view keyPath) const;

    // Message boxes: the scripted answer for the next box, or the answer of
    // a user who closes it (Cancel when the box has one, else OK).
    void queueAnswers(const std::vector<int32_t>& answers) const;
    int32_t takeAnswer(uint32_t style) const;
    void recordMessageBox(const MessageBoxRecord& box) const;
    std::vector<MessageBoxRecord> messageBoxes() const;

    void recordPendingDelete(std::u16string_view path) const;
    std::vector<std::u16string> pendingDeletes() const;

  private:
    std::string file(std::string_view name) const;
    void ensureFolder() const;
    std::vector<std::string> readLines(std::string_view name) const;
    void writeLines(std::string_view name, const std::vector<std::string>& lines) const;
    void appendLine(std::string_view name, const std::string& line) const;

    std::string folder_;
};

}  // namespace platform::desktop
