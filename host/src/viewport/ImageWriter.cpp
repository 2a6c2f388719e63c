// Writing a frame as a PNG file. The picture is encoded in memory, written into a temporary
// file beside the path, flushed to the disk and closed, every step checked; only then is it
// renamed over the path, so a failed write (a full disk, a vanished folder) leaves whatever
// picture was there before untouched and no temporary file behind.
#include <host/Render.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace render {
namespace {

// The failure a test asked the next write to meet (none by default).
ImageWriteStep failingStep = ImageWriteStep::kNone;
int failingError = 0;

// Whether the test hook fails this step; it fires once.
bool injectedFailure(ImageWriteStep step)
{
    if (failingStep != step) return false;
    failingStep = ImageWriteStep::kNone;
    errno = failingError;
    return true;
}

MStatus writeFailure(const std::string& path, const std::string& reason)
{
    return MStatus(MS::kFailure, "could not write " + path + ": " + reason);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        if (injectedFailure(ImageWriteStep::kWrite)) return false;
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes, flushes and closes the open file; false with errno set on the first failure. The
// file is closed either way.
bool finishFile(int fd, const QByteArray& bytes)
{
    bool ok = writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (ok && (injectedFailure(ImageWriteStep::kFlush) || ::fsync(fd) != 0)) ok = false;
    const int error = errno;
    const bool closed = ::close(fd) == 0 && !injectedFailure(ImageWriteStep::kClose);
    if (!ok) errno = error;
    return ok && closed;
}

}  // namespace

void failNextImageWrite(ImageWriteStep step, int error)
{
    failingStep = step;
    failingError = error;
}

MStatus writePng(const Image& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return MStatus(MS::kInvalidParameter, "no image to write");
    if (path.empty()) return MStatus(MS::kInvalidParameter, "no file name given");

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly)) return writeFailure(path, buffer.errorString().toStdString());
        const QImage picture(image.rgba.data(), image.width, image.height, image.width * 4,
                             QImage::Format_RGBA8888);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture)) return writeFailure(path, writer.errorString().toStdString());
    }

    std::string temporary = path + ".partial-XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) return writeFailure(path, std::strerror(errno));
    // mkstemp makes a private file; the picture gets the mode of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    if (ok) {
        ok = finishFile(fd, bytes);
    } else {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return writeFailure(path, reason);
    }
    return MS::kSuccess;
}

}  // namespace render
}  // namespace host
