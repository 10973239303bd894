#pragma once

#include <string>

namespace stackfort {

// A linked GLSL program. Needs a current OpenGL 3.3 context from Build to destruction.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // False with the compiler's or linker's log in `error`.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void Use() const;
    // -1 for a uniform the program does not use.
    int Uniform(const char* name) const;

private:
    unsigned program_ = 0;
};

// The renderer's shader sources. Vertex inputs: 0 position, 1 normal, 2 the copy of a repeated
// mesh; each copy's model matrix and colour come from a buffer texture of the frame's instances.
namespace shaders {

extern const char* const kSceneVertex;
// The lit scene's fragment shader. Fine shading takes four filtered shadow taps (softer edges)
// and adds a highlight and rim light.
std::string SceneFragment(bool fine);
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kEdgeSmoothVertex;
extern const char* const kEdgeSmoothFragment;

}  // namespace shaders
}  // namespace stackfort
