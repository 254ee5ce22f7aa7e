/*
 * Carries out the shell's windows as separate Edge processes: a window is only a record until it
 * is shown, then a process handle whose signal means the window has closed. Window handles given
 * to other threads hold just a label, and their calls queue closures and set an event. The loop in
 * run takes those closures in order on its own thread, where the window records are used without a
 * lock, while a second set of labels under a lock answers lookups from elsewhere. Showing and
 * ending a window are both passed to the definition's callback, and run returns once no window is
 * left.
 */
#include "edge_desktop.hpp"

#include "edge_launch.hpp"
#include "launch_messages.hpp"
#include "os/errors.hpp"
#include "os/windows.hpp"
#include "platform/files.hpp"
#include "platform/windows.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace wayfold::shell {

namespace edge {

namespace {

// Reads the key's default value, as the null value name asks, in two calls: one for the size in
// bytes, one for the text. The view flag picks the 64-bit or the 32-bit registry.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, DWORD view) {
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | view;
    if (RegGetValueW(root, key, nullptr, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key, nullptr, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    // The second call sets size to the bytes it wrote, terminator included: a four-character text
    // gives 10 bytes, so 5 units, and the loop below drops the null.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    // The value may be quoted, as a command is.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    return text;
}

// With no buffer the call returns the length including the terminating null, then the length
// without it once the text is copied: 17 and then 16 for "C:\Program Files". The resize thus cuts
// the null off, and an unset variable gives 0 and no text.
std::optional<std::wstring> environment_text(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring text(size, L'\0');
    text.resize(GetEnvironmentVariableW(name, text.data(), size));
    return text;
}

bool is_file(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class EdgeDesktop;

// A label and a reference to the application, not the window itself: handles can be made freely
// and may outlive their window, whose label then matches nothing and the call has no effect. They
// must not outlive the application.
class EdgeWindow final : public Window {
public:
    EdgeWindow(EdgeDesktop& app, std::string label) : app_(app), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    void evaluate_script(std::string script) override;
    void show() override;

private:
    EdgeDesktop& app_;
    std::string label_;
};

class EdgeDesktop final : public Application {
public:
    // The event resets itself when a wait takes it and starts unset. Windows marked visible start
    // Edge right here, so their events reach the callback before run has called setup.
    EdgeDesktop(ApplicationDefinition definition, EdgeOptions options)
        : definition_(std::move(definition)),
          options_(std::move(options)),
          wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (!wake_) throw std::runtime_error("cannot create an event: " + os::error_text(os::last_error()));
        for (const auto& settings : definition_.settings.windows) {
            windows_.emplace(settings.label, NativeWindow{.settings = settings});
            labels_.insert(settings.label);
            if (settings.visible) show(settings.label);
        }
    }

    // Looks in labels_, since windows_ belongs to the user-interface thread. The window may end
    // just after the lookup, and the handle's calls then do nothing.
    std::shared_ptr<Window> find_window(std::string_view label) override {
        std::lock_guard guard(labels_lock_);
        if (!labels_.contains(label)) return nullptr;
        return std::make_shared<EdgeWindow>(*this, std::string(label));
    }

    // The user-interface thread is the one that runs this: it carries out the work that other
    // threads dispatch and notices the end of each window's Edge process.
    void run() override {
        // Work that setup dispatches stays queued with the event set, so the first wait below
        // returns at once and runs it.
        definition_.setup(*this);
        while (!windows_.empty()) {
            // Built anew each round, as windows are shown and end in between. The event holds
            // place 0 and the browsers follow, so labels runs one place behind waits. One wait
            // takes at most 64 handles, which leaves room for 63 shown windows.
            std::vector<HANDLE> waits{wake_.get()};
            std::vector<std::string> labels;
            for (const auto& [label, window] : windows_) {
                if (window.browser) {
                    waits.push_back(window.browser.get());
                    labels.push_back(label);
                }
            }
            // When several handles are signalled the lowest place wins, so dispatched work goes
            // before an ended browser; the browser's handle stays signalled for the next round.
            const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
            if (woken == WAIT_OBJECT_0) {
                run_dispatched();
            } else if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + waits.size()) {
                // With windows "a" and "b" shown, place 2 is the browser of "b", at labels[1].
                destroyed(labels[woken - WAIT_OBJECT_0 - 1]);
            } else {
                // Without a working wait no end could be noticed, so all windows go and the loop
                // finishes. Each label is copied first, because destroyed erases the entry that
                // holds the key and still uses the label afterwards.
                options_.report("Wayfold cannot wait for its window: " + os::error_text(os::last_error()));
                while (!windows_.empty()) destroyed(std::string(windows_.begin()->first));
            }
        }
    }

    // Any thread: runs the work on the user-interface thread, after work dispatched earlier.
    void dispatch(std::function<void()> work) {
        {
            std::lock_guard guard(dispatch_lock_);
            dispatched_.push_back(std::move(work));
        }
        // Several calls may merge into one wake-up; nothing is lost, because run_dispatched takes
        // the whole queue each time.
        SetEvent(wake_.get());
    }

    // User-interface thread only, as the two below.
    void evaluate(const std::string& label, std::string script) {
        const auto found = windows_.find(label);
        if (found == windows_.end() || found->second.browser) return;
        auto& window = found->second;
        // A navigation replaces the document, so scripts collected before it are dropped, and so
        // are plain scripts that come after it. A second navigation simply overwrites the address.
        if (auto address = navigation_target(script)) {
            window.address = std::move(*address);
            window.scripts.clear();
        } else if (window.address.empty()) {
            window.scripts.push_back(std::move(script));
        }
    }

    void show(const std::string& label) {
        const auto found = windows_.find(label);
        // A window already shown is left alone, so a repeated show starts no second Edge.
        if (found == windows_.end() || found->second.browser) return;
        auto& window = found->second;
        std::string address = window.address;
        if (address.empty()) {
            // The window's own page: the blank document with the scripts run on it.
            const std::string page = page_running_scripts(window.settings.title, window.scripts);
            // The label becomes a file name, "main" giving main.html, so it must be fit for one
            // and each window has its own page.
            const std::string file_name = label + ".html";
            if (const auto error = platform::write_private_executable(
                    options_.page_folder, file_name, std::as_bytes(std::span(page.data(), page.size())))) {
                // This erases the window's record, which leaves found and window dangling: return
                // without touching them again.
                fail_to_show(label, "Wayfold cannot write its page: " + os::error_text(error));
                return;
            }
            address = file_url(options_.page_folder / file_name);
        }
        platform::CreatedProcess created;
        if (const auto error = platform::create_process(
                options_.browser,
                edge_command_line(options_.browser, address, options_.profile_folder, window.settings), 0, created)) {
            const std::u8string browser = options_.browser.u8string();
            fail_to_show(label, "Wayfold cannot start Microsoft Edge (" + std::string(browser.begin(), browser.end()) +
                                    "): " + os::error_text(error));
            return;
        }
        // From here the window counts as shown: evaluate and show pass it by, and run waits on
        // this handle. It is set before the callback, which may call back into the application.
        window.browser = std::move(created.process);
        EdgeWindow handle(*this, label);
        definition_.on_window_event(*this, handle, WindowEvent::shown);
    }

private:
    struct NativeWindow {
        WindowSettings settings;
        std::string address;               // set by the navigation script
        std::vector<std::string> scripts;  // for the blank document, in order
        os::Handle browser;                // the Edge process once shown
    };

    void run_dispatched() {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard guard(dispatch_lock_);
            // Swapping the queue out lets the work run without the lock, so an item may itself
            // dispatch; that new item waits for the next round.
            work.swap(dispatched_);
        }
        for (auto& item : work) item();
    }

    // A window that cannot be shown would keep the shell waiting unseen: it goes instead.
    void fail_to_show(const std::string& label, const std::string& message) {
        options_.report(message);
        destroyed(label);
    }

    // Both records go before the callback runs, so find_window no longer finds the label there.
    // The label must not refer to the key in windows_, which the erase frees.
    void destroyed(const std::string& label) {
        windows_.erase(label);
        {
            std::lock_guard guard(labels_lock_);
            labels_.erase(label);
        }
        EdgeWindow handle(*this, label);
        definition_.on_window_event(*this, handle, WindowEvent::destroyed);
    }

    ApplicationDefinition definition_;
    EdgeOptions options_;
    os::Handle wake_;
    // This lock and labels_lock_ are never held together, so there is no order to keep between
    // them.
    std::mutex dispatch_lock_;
    std::deque<std::function<void()>> dispatched_;
    std::map<std::string, NativeWindow, std::less<>> windows_;  // user-interface thread only
    std::mutex labels_lock_;
    std::set<std::string, std::less<>> labels_;  // the windows not yet destroyed, for any thread
};

// The closure copies the label and owns the script, so this handle may be gone when it runs.
// Scripts and a later show from one thread keep their order through the single queue.
void EdgeWindow::evaluate_script(std::string script) {
    app_.dispatch([&app = app_, label = label_, script = std::move(script)]() mutable {
        app.evaluate(label, std::move(script));
    });
}

void EdgeWindow::show() {
    app_.dispatch([&app = app_, label = label_] { app.show(label); });
}

}  // namespace

// A registration whose file no longer exists is passed over and the search goes on, through both
// registry views of each root and then the two folders.
std::optional<fs::path> find_edge() {
    constexpr const wchar_t* app_paths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const DWORD view : {RRF_SUBKEY_WOW6464KEY, RRF_SUBKEY_WOW6432KEY}) {
            if (const auto path = registry_text(root, app_paths, view); path && is_file(*path)) return fs::path(*path);
        }
    }
    for (const wchar_t* folder : {L"ProgramFiles(x86)", L"ProgramFiles"}) {
        if (const auto base = environment_text(folder)) {
            const fs::path path = fs::path(*base) / L"Microsoft" / L"Edge" / L"Application" / L"msedge.exe";
            if (is_file(path)) return path;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Application> build_edge_application(ApplicationDefinition definition, EdgeOptions options) {
    return std::make_unique<EdgeDesktop>(std::move(definition), std::move(options));
}

}  // namespace edge

std::unique_ptr<Application> build_application(ApplicationDefinition definition) {
    const auto browser = edge::find_edge();
    if (!browser) {
        throw std::runtime_error(
            "Microsoft Edge was not found. Wayfold shows its window with Microsoft Edge: install it from "
            "https://www.microsoft.com/edge and start Wayfold again.");
    }
    const fs::path folder = platform::user_cache_folder();
    return edge::build_edge_application(
        std::move(definition),
        edge::EdgeOptions{
            .browser = *browser, .profile_folder = folder / "wayfold-edge", .page_folder = folder / "wayfold-pages"});
}

// The box is modal and returns only when it is dismissed; when a window's failure is reported
// through it, the run loop stands still until then.
void report_fatal_error(std::string_view message) {
    MessageBoxW(nullptr, os::to_wide(message).c_str(), L"Wayfold", MB_OK | MB_ICONERROR);
}

}  // namespace wayfold::shell
