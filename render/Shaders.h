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

// The renderer's shader sources. Instanced vertex inputs: 0 position, 1 normal, 2-5 the model
// matrix's columns, 6 colour.
namespace shaders {

// The lit scene, lit at each pixel. Fine shading takes four filtered shadow taps (softer edges)
// and adds a highlight and rim light.
std::string SceneVertex();
std::string SceneFragment(bool fine);
// Objects lit at their corners, with one shadow lookup a pixel: coarse shading for a software
// renderer, whose time goes on every pixel's shading. Takes the scene's uniforms.
std::string ObjectVertex();
extern const char* const kObjectFragment;
std::string DepthVertex();
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// The stretch and the edge smoothing both draw kFullScreenVertex's triangle.
extern const char* const kFullScreenVertex;
extern const char* const kStretchFragment;
extern const char* const kEdgeSmoothFragment;

}  // namespace shaders
}  // namespace stackfort
