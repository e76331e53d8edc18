/*
 * Manages the lifetime of one symbolic link. create() refuses to replace anything but a link,
 * makes the link under a temporary name and renames it into place. The object keeps the path and
 * the target. remove() runs from the destructor and from move assignment, and unlinks only while
 * the link still reads back as that target. Moving empties the source's path, so only one object
 * ever removes a given link.
 */
#include "board_sim/OwnedSymlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace boardsim {

namespace {

std::optional<std::string> linkTarget(const std::string& path)
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // A result that fills the buffer may be truncated, so it counts as unreadable and remove()
    // leaves that link alone.
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

} // namespace

std::optional<OwnedSymlink> OwnedSymlink::create(const std::string& path, const std::string& target, std::string& error)
{
    struct stat st { };
    // lstat does not follow links. A missing path makes lstat fail, and creation goes ahead.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = path + " exists and is not a symbolic link; not replacing it";
        return std::nullopt;
    }
    // Link under a temporary name first, then rename over the path, so an old
    // link is swapped atomically.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
        error = "cannot create a link at " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // rename replaces an existing link at the path in one step, with no moment where the path is
    // missing.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot create a link at " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return OwnedSymlink(path, target);
}

OwnedSymlink::OwnedSymlink(std::string path, std::string target)
    : path_(std::move(path))
    , target_(std::move(target))
{
}

OwnedSymlink::OwnedSymlink(OwnedSymlink&& other) noexcept
    : path_(std::exchange(other.path_, {}))
    , target_(std::exchange(other.target_, {}))
{
}

OwnedSymlink& OwnedSymlink::operator=(OwnedSymlink&& other) noexcept
{
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        target_ = std::exchange(other.target_, {});
    }
    return *this;
}

OwnedSymlink::~OwnedSymlink()
{
    remove();
}

void OwnedSymlink::remove()
{
    if (path_.empty())
        return;
    // A link that someone has since pointed elsewhere, or that cannot be read, is kept. The path
    // is cleared either way, so a second remove() does nothing.
    if (linkTarget(path_) == target_)
        ::unlink(path_.c_str());
    path_.clear();
}

} // namespace boardsim
