#pragma once
// A symbolic link the simulator made, removed again when it goes away, but
// only while it still points where the simulator put it.

#include <optional>
#include <string>

namespace boardsim {

class OwnedSymlink {
public:
    // Puts a link to `target` at `path`. An existing symbolic link at `path`
    // is replaced; any other file there is left alone and that is an error.
    static std::optional<OwnedSymlink> create(const std::string& path, const std::string& target, std::string& error);

    OwnedSymlink(OwnedSymlink&& other) noexcept;
    OwnedSymlink& operator=(OwnedSymlink&& other) noexcept;
    OwnedSymlink(const OwnedSymlink&) = delete;
    OwnedSymlink& operator=(const OwnedSymlink&) = delete;
    ~OwnedSymlink();

    const std::string& path() const { return path_; }

    void remove();

private:
    OwnedSymlink(std::string path, std::string target);

    std::string path_;
    std::string target_;
};

} // namespace boardsim
