#pragma once
// Legacy drawing as OpenGL sees it: an off-screen Mesa context with an orthographic view of
// the box [-10, 10]^3, and the lines a draw produces read back through OpenGL's feedback
// mode, each vertex in world units with its colour.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

struct FeedbackVertex {
    double x, y, z;
    float r, g, b, a;
};

struct FeedbackLine {
    bool reset;  // first line of a primitive
    FeedbackVertex from, to;
};

class LegacyGL {
public:
    static constexpr int kSize = 200;
    static constexpr double kHalfExtent = 10.0;

    LegacyGL()
    {
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
        if (context_ && OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, kSize, kSize)) {
            glViewport(0, 0, kSize, kSize);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-kHalfExtent, kHalfExtent, -kHalfExtent, kHalfExtent, -kHalfExtent, kHalfExtent);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnable(GL_DEPTH_TEST);
            ready_ = true;
        }
    }
    ~LegacyGL()
    {
        if (context_) OSMesaDestroyContext(context_);
    }
    LegacyGL(const LegacyGL&) = delete;
    LegacyGL& operator=(const LegacyGL&) = delete;

    bool ready() const { return ready_; }

    // Runs `draw` in feedback mode and returns the lines it drew.
    template <class Draw>
    std::vector<FeedbackLine> capture(Draw draw)
    {
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer overflow";
        std::vector<FeedbackLine> lines;
        for (GLint i = 0; i < used;) {
            const GLint token = static_cast<GLint>(buffer[i++]);
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                FeedbackLine line;
                line.reset = token == GL_LINE_RESET_TOKEN;
                line.from = vertex(&buffer[i]);
                line.to = vertex(&buffer[i + kVertexFloats]);
                lines.push_back(line);
                i += 2 * kVertexFloats;
            } else {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
        }
        return lines;
    }

    // The state a draw must leave as it found it.
    struct State {
        GLint modelviewDepth;
        GLboolean depthTest;
        GLboolean vertexArray;
        std::array<GLfloat, 4> color;
        bool operator==(const State& o) const
        {
            return modelviewDepth == o.modelviewDepth && depthTest == o.depthTest && vertexArray == o.vertexArray &&
                   color == o.color;
        }
    };
    static State state()
    {
        State s;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
        glGetFloatv(GL_CURRENT_COLOR, s.color.data());
        return s;
    }

private:
    static constexpr int kVertexFloats = 7;

    static FeedbackVertex vertex(const GLfloat* v)
    {
        const double scale = 2.0 * kHalfExtent / kSize;
        // glOrtho maps z to depth 0 at +extent and 1 at -extent.
        return {v[0] * scale - kHalfExtent, v[1] * scale - kHalfExtent, kHalfExtent - 2.0 * kHalfExtent * v[2],
                v[3], v[4], v[5], v[6]};
    }

    OSMesaContext context_ = nullptr;
    std::vector<unsigned char> pixels_ = std::vector<unsigned char>(kSize * kSize * 4);
    bool ready_ = false;
};

// Lines split into connected runs: a new run wherever a line does not start where the last
// one ended (OpenGL marks only the first line of a feedback capture as a reset).
inline std::vector<std::vector<FeedbackLine>> primitives(const std::vector<FeedbackLine>& lines)
{
    std::vector<std::vector<FeedbackLine>> out;
    for (const FeedbackLine& line : lines) {
        bool joined = !out.empty() && !line.reset;
        if (joined) {
            const FeedbackVertex& end = out.back().back().to;
            joined = std::fabs(end.x - line.from.x) < 1e-4 && std::fabs(end.y - line.from.y) < 1e-4 &&
                     std::fabs(end.z - line.from.z) < 1e-4;
        }
        if (!joined) out.emplace_back();
        out.back().push_back(line);
    }
    return out;
}

inline double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }
