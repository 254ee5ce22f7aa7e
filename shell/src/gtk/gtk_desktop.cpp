// The desktop layer on GTK 3 with a WebKitGTK 4.1 web view.
//
// WAYFOLD_SHELL_TRACE=1 writes the web view's page events (title, load, paint, body text after
// each script, showing) to standard error, one "wayfold-shell:" line each, for the display tests
// and for finding out what a user's window shows.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "desktop.hpp"

namespace wayfold::shell {

namespace {

bool tracing() {
    static const bool on = std::getenv("WAYFOLD_SHELL_TRACE") != nullptr;
    return on;
}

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

void trace_body_text(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (!value) return;
    char* text = jsc_value_to_string(value);
    trace("text", text);
    g_free(text);
    g_object_unref(value);
}

class GtkDesktop;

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

class GtkDesktop final : public Application {
public:
    explicit GtkDesktop(ApplicationDefinition definition) : definition_(std::move(definition)) {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
        g_set_prgname("wayfold");
        g_set_application_name(definition_.settings.product_name.c_str());
        for (const auto& settings : definition_.settings.windows) create_window(settings);
        g_unix_signal_add(SIGTERM, close_all_windows, this);
        g_unix_signal_add(SIGINT, close_all_windows, this);
    }

    std::shared_ptr<Window> find_window(std::string_view label) override {
        std::lock_guard guard(labels_lock_);
        if (!labels_.contains(label)) return nullptr;
        return std::make_shared<GtkWindowHandle>(*this, std::string(label));
    }

    void run() override {
        definition_.setup(*this);
        if (!windows_.empty()) gtk_main();
    }

    // Any thread: runs the work on the user-interface thread, after work queued earlier.
    void dispatch(std::function<void()> work) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // User-interface thread only.
    void with_window(const std::string& label, const std::function<void(GtkWidget*, WebKitWebView*)>& use) {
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
    struct NativeWindow {
        GtkWidget* window;
        WebKitWebView* view;
    };
    struct DestroyContext {
        GtkDesktop* app;
        std::string label;
    };

    void create_window(const WindowSettings& settings) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        if (tracing()) {
            webkit_user_content_manager_register_script_message_handler(content, "painted");
            g_signal_connect(content, "script-message-received::painted", G_CALLBACK(trace_painted), nullptr);
            webkit_user_content_manager_add_script(
                content, webkit_user_script_new(paint_reporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr));
        }
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        g_object_unref(content);
        if (tracing()) {
            g_signal_connect(view, "notify::title", G_CALLBACK(trace_title), nullptr);
            g_signal_connect(view, "load-changed", G_CALLBACK(trace_load), nullptr);
        }

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        g_signal_connect_data(
            window, "destroy", G_CALLBACK(on_destroy), new DestroyContext{this, settings.label},
            [](gpointer data, GClosure*) { delete static_cast<DestroyContext*>(data); }, GConnectFlags{});
        webkit_web_view_load_uri(view, settings.url.c_str());

        windows_.emplace(settings.label, NativeWindow{window, view});
        std::lock_guard guard(labels_lock_);
        labels_.insert(settings.label);
        if (settings.visible) gtk_widget_show(window);
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        const auto* context = static_cast<DestroyContext*>(data);
        GtkDesktop& app = *context->app;
        app.windows_.erase(context->label);
        {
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
        std::vector<GtkWidget*> windows;
        for (const auto& [label, native] : app.windows_) windows.push_back(native.window);
        for (GtkWidget* window : windows) gtk_widget_destroy(window);
        return G_SOURCE_CONTINUE;
    }

    ApplicationDefinition definition_;
    std::map<std::string, NativeWindow, std::less<>> windows_;
    std::mutex labels_lock_;
    std::set<std::string, std::less<>> labels_;
};

void GtkWindowHandle::evaluate_script(std::string script) {
    app_.dispatch([&app = app_, label = label_, script = std::move(script)] {
        app.with_window(label, [&](GtkWidget*, WebKitWebView* view) {
            webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (tracing()) {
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
        if (shown) app.window_shown(label);
    });
}

}  // namespace

std::unique_ptr<Application> build_application(ApplicationDefinition definition) {
    return std::make_unique<GtkDesktop>(std::move(definition));
}

void report_fatal_error(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace wayfold::shell
