// The desktop layer on GTK 3 with a WebKitGTK 4.1 web view.
//
// WAYFOLD_SHELL_TRACE=1 writes the web view's page events (title, load, paint, body text after
// each script, showing, script dialogs, permissions, notifications) and the steps of closing to standard error,
// one "wayfold-shell:" line each, for the display tests and for finding out what a user's window
// shows.
#include "close_policy.hpp"
#include "closing_flag.hpp"
#include "copy_queue.hpp"
#include "desktop.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace wayfold::shell {

namespace {

// Read once and kept, so setting the variable later changes nothing. Its presence alone counts: an
// empty value switches tracing on too.
bool tracing() {
    static const bool on = std::getenv("WAYFOLD_SHELL_TRACE") != nullptr;
    return on;
}

// Newlines and backslashes are escaped so that one event stays one line and a reader can undo it:
// a body text of two lines, "a" and "b", comes out as a\nb.
void trace(const char* what, std::string_view detail = {}) {
    if (!tracing()) return;
    std::string line = std::string("wayfold-shell: ") + what;
    if (!detail.empty()) line += ' ';
    for (const char c : detail) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\\')
            line += "\\\\";
        else
            line += c;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The page reports when its first frame is painted; only when tracing.
constexpr const char* paint_reporter =
    "requestAnimationFrame(() => requestAnimationFrame(() => "
    "window.webkit.messageHandlers.painted.postMessage(location.href)));";

// The title may be null, and a string_view must not be built from a null pointer, hence the empty
// string.
void trace_title(WebKitWebView* view, GParamSpec*, gpointer) {
    const char* title = webkit_web_view_get_title(view);
    trace("title", title ? title : "");
}

void trace_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) trace("loaded", webkit_web_view_get_uri(view));
}

void trace_painted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    char* href = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    trace("painted", href);
    g_free(href);
}

// A script that failed gives no value and is passed over without a trace line. The value and its
// text both belong to us and are released here.
void trace_body_text(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (!value) return;
    char* text = jsc_value_to_string(value);
    trace("text", text);
    g_free(text);
    g_object_unref(value);
}

// FALSE leaves the signal unhandled, so WebKit still shows its own dialog; tracing must not change
// what the user sees.
gboolean trace_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    trace("script dialog", webkit_script_dialog_get_message(dialog));
    return FALSE;
}

gboolean trace_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
    trace("notification", webkit_notification_get_title(notification));
    return FALSE;
}

// GTK marks a label's shortcut letter with an underscore, which the user doesn't see as a
// character. Every underscore goes, so "_Stop" becomes "Stop".
std::string without_mnemonic(std::string label) {
    std::erase(label, '_');
    return label;
}

// The question on the screen, and where its buttons are, for the display tests to press them.
gboolean trace_question(GtkWidget* dialog, GdkEvent*, gpointer) {
    trace("question", close_question);
    int left = 0;
    int top = 0;
    // The position is only known once the dialog is on the screen, which is why this runs on its
    // map-event.
    gdk_window_get_origin(gtk_widget_get_window(dialog), &left, &top);
    for (const int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        int x = 0;
        int y = 0;
        // Gives the button's centre relative to the dialog; adding the dialog's origin makes it a
        // screen position. With the origin at 300,200 and the centre at 80,90 the line ends in "at
        // 380,290".
        gtk_widget_translate_coordinates(button, dialog, gtk_widget_get_allocated_width(button) / 2,
                                         gtk_widget_get_allocated_height(button) / 2, &x, &y);
        trace("button", without_mnemonic(gtk_button_get_label(GTK_BUTTON(button))) + " at " + std::to_string(left + x) +
                            "," + std::to_string(top + y));
    }
    return FALSE;
}

class GtkDesktop;

// Names a window by its label instead of holding the widget, so a handle may outlive its window:
// the label is looked up again on the user-interface thread, and work for a window that has gone
// does nothing. The application itself must outlive the handle.
class GtkWindowHandle final : public Window {
public:
    GtkWindowHandle(GtkDesktop& app, std::string label) : app_(app), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    void evaluate_script(std::string script) override;
    void show() override;

private:
    GtkDesktop& app_;
    std::string label_;
};

// Widgets, windows_ and each window's closing state belong to the user-interface thread. Other
// threads reach them through dispatch(), and questions to the backend go the other way, through
// in_background(), with their answers dispatched back.
class GtkDesktop final : public Application {
public:
    explicit GtkDesktop(ApplicationDefinition definition) : definition_(std::move(definition)) {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
        g_set_prgname("wayfold");
        g_set_application_name(definition_.settings.product_name.c_str());
        for (const auto& settings : definition_.settings.windows) create_window(settings);
        // GLib calls these from the main loop and not inside the signal handler itself, so
        // close_all_windows may use GTK freely.
        g_unix_signal_add(SIGTERM, close_all_windows, this);
        g_unix_signal_add(SIGINT, close_all_windows, this);
    }

    // Looks only at labels_, under its lock, because windows_ may not be read off the
    // user-interface thread. The window may still go right after this returns; the handle copes
    // with that.
    std::shared_ptr<Window> find_window(std::string_view label) override {
        std::lock_guard guard(labels_lock_);
        if (!labels_.contains(label)) return nullptr;
        return std::make_shared<GtkWindowHandle>(*this, std::string(label));
    }

    void run() override {
        definition_.setup(*this);
        // Only the destruction of the last window ends the loop, so with no window at all it would
        // never return.
        if (!windows_.empty()) gtk_main();
        // Set before the join, so that a worker waiting for a copy to stop can give up instead of
        // holding up the exit. The join has to come before this object goes, since the worker uses
        // its members and a std::thread must not be destroyed while joinable.
        quitting_.set();
        if (worker_.joinable()) worker_.join();
    }

    // Any thread: runs the work on the user-interface thread, after work queued earlier.
    void dispatch(std::function<void()> work) {
        // Sources of equal priority run in the order they were added, which keeps dispatched work
        // in sequence. The function lives on the heap until GLib calls the last lambda to delete
        // it.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Runs once: removing the source is also what frees the work.
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // User-interface thread only.
    void with_window(const std::string& label, const std::function<void(GtkWidget*, WebKitWebView*)>& use) {
        // Nothing is called for an unknown label; a caller that must know sets a flag inside its
        // callback, as show() does.
        if (const auto found = windows_.find(label); found != windows_.end()) {
            use(found->second.window, found->second.view);
        }
    }

    void window_shown(const std::string& label) {
        trace("shown", label);
        GtkWindowHandle handle(*this, label);
        definition_.on_window_event(*this, handle, WindowEvent::shown);
    }

private:
    // The pointers are borrowed from GTK. They hold until the window's "destroy" signal, where
    // on_destroy erases the entry.
    struct NativeWindow {
        GtkWidget* window;
        WebKitWebView* view;
        ClosePolicy closing;
    };
    // What a static signal handler needs to find its window again. Each connection has a context
    // of its own, freed together with the connection.
    struct WindowContext {
        GtkDesktop* app;
        std::string label;
    };

    void connect_to_window(gpointer instance, const char* signal, GCallback handler, const std::string& label) {
        g_signal_connect_data(
            instance, signal, handler, new WindowContext{this, label},
            [](gpointer data, GClosure*) { delete static_cast<WindowContext*>(data); }, GConnectFlags{});
    }

    // Null once the window has gone. Don't keep the pointer across a dispatch or a
    // gtk_widget_destroy: on_destroy erases the entry it points to.
    NativeWindow* native_window(const std::string& label) {
        const auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : &found->second;
    }

    // The backend's questions run here, one at a time, so that the window stays responsive.
    void in_background(std::function<void()> work) {
        if (worker_.joinable()) worker_.join();  // done: it ended by handing its answer over
        worker_ = std::thread(std::move(work));
    }

    // False before the view has an address and when no backend port is set.
    bool shows_backend_page(WebKitWebView* view) const {
        const char* address = webkit_web_view_get_uri(view);
        return address && definition_.settings.backend_port &&
               is_backend_page(address, definition_.settings.backend_port);
    }

    // Called on the worker thread, so it reads nothing but the settings and the constant times.
    CopyQueue copy_queue() const { return CopyQueue(definition_.settings.backend_port, close_times.request_timeout); }

    // TRUE stops GTK's default handling, which would destroy the window; FALSE lets it go ahead
    // and leads to on_destroy.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        const auto* context = static_cast<WindowContext*>(data);
        return context->app->close_waits(context->label) ? TRUE : FALSE;
    }

    // Whether the window stays open for now.
    bool close_waits(const std::string& label) {
        NativeWindow* native = native_window(label);
        if (!native) return false;
        switch (native->closing.close_requested(shows_backend_page(native->view))) {
            case ClosePolicy::Request::close: return false;
            case ClosePolicy::Request::wait: return true;
            case ClosePolicy::Request::ask_backend: break;
        }
        // The label is captured by value because the window and its signal context may be gone by
        // the time the backend answers.
        in_background([this, label] {
            const auto state = copy_queue().state();
            dispatch([this, label, state] { backend_answered(label, state); });
        });
        return true;
    }

    void backend_answered(const std::string& label, CopyState state) {
        trace("copy", text(state));
        NativeWindow* native = native_window(label);
        // The window can have been destroyed while the backend was being asked, for instance by
        // SIGTERM.
        if (!native) return;
        if (native->closing.backend_answered(state) == ClosePolicy::AfterAnswer::close) {
            // Destroying sends no "delete-event", so the question isn't asked again. The call also
            // erases the entry behind native, which must not be touched afterwards.
            gtk_widget_destroy(native->window);
            return;
        }
        GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(native->window),
                                                   GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", close_question);
        gtk_window_set_title(GTK_WINDOW(dialog), definition_.settings.product_name.c_str());
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), keep_copying_label, GTK_RESPONSE_CANCEL, stop_and_close_label,
                               GTK_RESPONSE_ACCEPT, nullptr);
        // Pressing Enter keeps the copy going; stopping it takes a deliberate choice.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        connect_to_window(dialog, "response", G_CALLBACK(on_close_answer), label);
        if (tracing()) g_signal_connect(dialog, "map-event", G_CALLBACK(trace_question), nullptr);
        gtk_window_present(GTK_WINDOW(dialog));
    }

    static void on_close_answer(GtkDialog* dialog, int response, gpointer data) {
        const auto* context = static_cast<WindowContext*>(data);
        GtkDesktop& app = *context->app;
        // Any other response, such as dismissing the dialog with Escape, means keep copying.
        const bool stop = response == GTK_RESPONSE_ACCEPT;
        trace("answer", without_mnemonic(stop ? stop_and_close_label : keep_copying_label));
        NativeWindow* native = app.native_window(context->label);
        if (native && native->closing.user_answered(stop) == ClosePolicy::AfterChoice::stop) {
            // Copies the label, since the context is freed with the dialog below while the worker
            // is still running. The reference to app holds because run() joins the worker before
            // it returns.
            app.in_background([&app, label = context->label] {
                const auto outcome = stop_copy_and_wait(app.copy_queue(), app.quitting_, close_times);
                if (outcome == StopOutcome::cancelled) return;  // the main loop has ended: nothing would run it
                app.dispatch([&app, label, outcome] {
                    NativeWindow* native = app.native_window(label);
                    // Looked up afresh after the wait; the policy then decides from the outcome
                    // whether the window closes or stays.
                    if (!native || !native->closing.stopped(outcome)) return;
                    trace("closing after stop", text(outcome));
                    gtk_widget_destroy(native->window);
                });
            });
        }
        gtk_widget_destroy(GTK_WIDGET(dialog));  // last: it frees the context
    }

    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
        const auto& app = *static_cast<GtkDesktop*>(data);
        const bool notification = WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request);
        // The backend's own page may tell the user that a batch ended; nothing else gets anything.
        const bool granted = notification && app.shows_backend_page(view);
        const char* address = webkit_web_view_get_uri(view);
        if (granted)
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        trace("permission", std::string(notification ? "notification" : G_OBJECT_TYPE_NAME(request)) +
                                (granted ? " granted to " : " denied to ") + (address ? address : ""));
        // TRUE marks the request as decided, so WebKit's default handling doesn't follow.
        return TRUE;
    }

    void create_window(const WindowSettings& settings) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        if (tracing()) {
            // The name must match the one paint_reporter posts to and the detail of the signal
            // connected next.
            webkit_user_content_manager_register_script_message_handler(content, "painted");
            g_signal_connect(content, "script-message-received::painted", G_CALLBACK(trace_painted), nullptr);
            webkit_user_content_manager_add_script(
                content, webkit_user_script_new(paint_reporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr));
        }
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        // The view holds its own reference, so ours is given back.
        g_object_unref(content);
        if (tracing()) {
            g_signal_connect(view, "notify::title", G_CALLBACK(trace_title), nullptr);
            g_signal_connect(view, "load-changed", G_CALLBACK(trace_load), nullptr);
            g_signal_connect(view, "script-dialog", G_CALLBACK(trace_script_dialog), nullptr);
            g_signal_connect(view, "show-notification", G_CALLBACK(trace_notification), nullptr);
        }
        g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // Shown inside a window that is still hidden, so that showing the window later is enough
        // to bring up both.
        gtk_widget_show(GTK_WIDGET(view));
        connect_to_window(window, "delete-event", G_CALLBACK(on_delete), settings.label);
        connect_to_window(window, "destroy", G_CALLBACK(on_destroy), settings.label);
        webkit_web_view_load_uri(view, settings.url.c_str());

        // Labels must be unique: emplace keeps the first entry, and a second window of the same
        // label could not be found.
        windows_.emplace(settings.label, NativeWindow{window, view});
        std::lock_guard guard(labels_lock_);
        labels_.insert(settings.label);
        if (settings.visible) gtk_widget_show(window);
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        const auto* context = static_cast<WindowContext*>(data);
        GtkDesktop& app = *context->app;
        // The window leaves both collections before the application hears of it, so find_window()
        // already gives null for it during the destroyed event.
        app.windows_.erase(context->label);
        {
            // The lock ends with this block: the event handler below may call find_window(), which
            // takes the same mutex, and it can't be locked twice by one thread.
            std::lock_guard guard(app.labels_lock_);
            app.labels_.erase(context->label);
        }
        trace("destroyed", context->label);
        GtkWindowHandle handle(app, context->label);
        app.definition_.on_window_event(app, handle, WindowEvent::destroyed);
        if (app.windows_.empty()) gtk_main_quit();
    }

    // SIGTERM and SIGINT end the shell as closing its windows does, backend included.
    static gboolean close_all_windows(gpointer data) {
        auto& app = *static_cast<GtkDesktop*>(data);
        // Works on a copy, because each destroy runs on_destroy, which erases from windows_ and
        // would break a loop over the map. No "delete-event" is sent, so a running copy raises no
        // question here.
        std::vector<GtkWidget*> windows;
        for (const auto& [label, native] : app.windows_) windows.push_back(native.window);
        for (GtkWidget* window : windows) gtk_widget_destroy(window);
        // Keeps the handler in place; without it a second signal would have its default effect and
        // kill the process in the middle of closing.
        return G_SOURCE_CONTINUE;
    }

    ApplicationDefinition definition_;
    // User-interface thread only. Its nodes stay where they are until erased, which lets
    // native_window() hand out pointers.
    std::map<std::string, NativeWindow, std::less<>> windows_;
    std::mutex labels_lock_;
    // The labels of the open windows, kept apart from windows_ so that other threads can ask under
    // labels_lock_.
    std::set<std::string, std::less<>> labels_;
    ClosingFlag quitting_;
    std::thread worker_;
    static constexpr CloseTimes close_times{};
};

void GtkWindowHandle::evaluate_script(std::string script) {
    // Captures the application and the label, not the handle, which may be gone before the work
    // runs. The script is moved in and lives until the call has been made.
    app_.dispatch([&app = app_, label = label_, script = std::move(script)] {
        app.with_window(label, [&](GtkWidget*, WebKitWebView* view) {
            webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (tracing()) {
                // Asked for after the script itself, so the trace shows the text it left behind. A
                // page without a body gives an empty text.
                webkit_web_view_evaluate_javascript(view, "document.body ? document.body.innerText : ''", -1, nullptr,
                                                    nullptr, nullptr, trace_body_text, nullptr);
            }
        });
    });
}

void GtkWindowHandle::show() {
    app_.dispatch([&app = app_, label = label_] {
        bool shown = false;
        app.with_window(label, [&](GtkWidget* window, WebKitWebView*) {
            gtk_widget_show(window);
            shown = true;
        });
        // The event is sent only when the window was still there to be shown.
        if (shown) app.window_shown(label);
    });
}

}  // namespace

// Throws std::runtime_error when the display can't be opened.
std::unique_ptr<Application> build_application(ApplicationDefinition definition) {
    return std::make_unique<GtkDesktop>(std::move(definition));
}

// Uses no GTK, so it also works when the display could not be opened. The length is passed along
// because a string_view need not end in a null character.
void report_fatal_error(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace wayfold::shell
