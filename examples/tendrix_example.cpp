// The Tendrix example: runs the core on a small scene and writes what it computed.
#include "parallel.h"
#include "records.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Ring {
    std::vector<C_POINT> points;
    double angle_step;
};

// One point of a ring of radius 1 around the x axis, computed by the parallel loop.
void ringPoint(int index, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    Ring* ring = static_cast<Ring*>(data);
    const double a = index * ring->angle_step;
    ring->points[index] = C_POINT{0.0, std::cos(a), std::sin(a), 1.0};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path out_dir = argc > 1 ? argv[1] : "example-output";
    std::filesystem::create_directories(out_dir);

    Ring ring{std::vector<C_POINT>(16), 2.0 * M_PI / 16};
    parallelFor(0, static_cast<int>(ring.points.size()), &ring, ringPoint);

    const std::filesystem::path obj = out_dir / "ring.obj";
    FILE* f = std::fopen(obj.c_str(), "w");
    if (!f) {
        std::perror(obj.c_str());
        return 1;
    }
    for (const C_POINT& p : ring.points) std::fprintf(f, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    std::fprintf(f, "l");
    for (size_t i = 0; i <= ring.points.size(); ++i) std::fprintf(f, " %zu", i % ring.points.size() + 1);
    std::fprintf(f, "\n");
    std::fclose(f);
    std::printf("Wrote %zu ring points to %s\n", ring.points.size(), obj.c_str());
    return 0;
}
