// Whether each storage folder was a link when it was saved, or else when it was first used. One
// that was not is later opened without following a link, so that a link swapped in for it between
// two requests is refused rather than followed elsewhere.
#pragma once
#include <map>
#include <mutex>
#include <string>

namespace wayfold::services {

class FolderLinks {
public:
    // Looks at `folder` now (a settings save), replacing what was noted.
    void note(const std::string& folder);
    // What was noted for `folder`; noted now when it never was.
    bool was_link(const std::string& folder);

private:
    std::mutex mutex_;
    std::map<std::string, bool> links_;
};

}  // namespace wayfold::services
