#include "previews/ModelScene.h"

#include "model/PreviewKind.h"

#include <QFileInfo>
#include <QVector3D>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace previews {

namespace {

// The reader's file system when it is given a file's contents: it holds no other file. Formats
// that name side files (an .mtl beside an .obj, a .bin beside a .gltf) are read without them.
class NoFiles : public Assimp::IOSystem
{
public:
    bool Exists(const char*) const override { return false; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char*, const char*) override { return nullptr; }
    void Close(Assimp::IOStream* stream) override { delete stream; }
};

// A node met on the way down the scene, with its placement in the file's space.
struct Placed
{
    const aiNode* node;
    aiMatrix4x4 transform;
};

// Nodes visited at most: a scene that nests deeper or wider than this is refused.
constexpr qsizetype mostNodes = 100'000;

// Every node of the scene with its placement in the file's space, parents first; none when there
// are more than `mostNodes`, or when the meshes they place would have more than
// `mostModelTriangles` triangles (an n-sided face makes n − 2) or three times as many vertices.
std::optional<std::vector<Placed>> placedNodes(const aiScene& scene)
{
    std::vector<qint64> triangles(scene.mNumMeshes, 0);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces && triangles[m] <= mostModelTriangles; ++f)
            triangles[m] += std::max(0, int(mesh.mFaces[f].mNumIndices) - 2);
    }
    std::vector<Placed> placed;
    std::vector<Placed> waiting {{scene.mRootNode, scene.mRootNode->mTransformation}};
    qint64 triangleCount = 0;
    qint64 vertexCount = 0;
    while (!waiting.empty()) {
        const Placed next = waiting.back();
        waiting.pop_back();
        if (qsizetype(placed.size() + waiting.size()) >= mostNodes)
            return std::nullopt;
        placed.push_back(next);
        for (unsigned m = 0; m < next.node->mNumMeshes; ++m) {
            const unsigned index = next.node->mMeshes[m];
            if (index >= scene.mNumMeshes)
                continue;
            triangleCount += triangles[index];
            vertexCount += scene.mMeshes[index]->mNumVertices;
        }
        if (triangleCount > mostModelTriangles || vertexCount > 3 * mostModelTriangles)
            return std::nullopt;
        for (unsigned c = next.node->mNumChildren; c-- > 0;) {
            const aiNode* child = next.node->mChildren[c];
            if (child)
                waiting.push_back({child, next.transform * child->mTransformation});
        }
    }
    return placed;
}

bool isFinite(const aiVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float unitComponent(float value)
{
    return value > 0 ? std::min(value, 1.0f) : 0.0f; // not-a-number as 0
}

// The colour a mesh's material gives its surface; a light grey when it gives none.
aiColor4D materialColour(const aiScene& scene, const aiMesh& mesh)
{
    aiColor4D colour(0.8f, 0.8f, 0.8f, 1);
    if (mesh.mMaterialIndex < scene.mNumMaterials) {
        const aiMaterial* material = scene.mMaterials[mesh.mMaterialIndex];
        if (aiGetMaterialColor(material, AI_MATKEY_BASE_COLOR, &colour) != aiReturn_SUCCESS)
            aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &colour);
    }
    return colour;
}

QVector3D vertexAt(const std::vector<float>& values, std::uint32_t index)
{
    return {values[3 * index], values[3 * index + 1], values[3 * index + 2]};
}

// Adds the triangle's normal, weighted by its area, to those of its corners that lack one.
void addFaceNormal(
    ModelMesh& model, const std::vector<bool>& lacking, std::uint32_t first, const unsigned* corners)
{
    const std::uint32_t a = first + corners[0], b = first + corners[1], c = first + corners[2];
    const QVector3D pa = vertexAt(model.positions, a);
    const QVector3D normal = QVector3D::crossProduct(vertexAt(model.positions, b) - pa, vertexAt(model.positions, c) - pa);
    if (!std::isfinite(normal.x()) || !std::isfinite(normal.y()) || !std::isfinite(normal.z()))
        return;
    for (int corner = 0; corner < 3; ++corner) {
        if (!lacking[corners[corner]])
            continue;
        for (int axis = 0; axis < 3; ++axis)
            model.normals[3 * (first + corners[corner]) + axis] += normal[axis];
    }
}

// Brings the summed normals of the vertices that lacked one on to unit length; zero stays zero.
void normalise(ModelMesh& model, const std::vector<bool>& lacking, std::uint32_t first)
{
    for (size_t v = 0; v < lacking.size(); ++v) {
        if (!lacking[v])
            continue;
        const size_t at = first + v;
        QVector3D normal = vertexAt(model.normals, std::uint32_t(at)).normalized();
        if (!std::isfinite(normal.x()) || !std::isfinite(normal.y()) || !std::isfinite(normal.z()))
            normal = QVector3D();
        for (int axis = 0; axis < 3; ++axis)
            model.normals[3 * at + axis] = normal[axis];
    }
}

// Appends the mesh as placed by `transform`; triangles that touch a vertex which is not finite
// there are left out.
void appendMesh(ModelMesh& model, const aiScene& scene, const aiMesh& mesh, const aiMatrix4x4& transform)
{
    if (!mesh.HasPositions())
        return;
    aiMatrix3x3 normalTransform(transform);
    normalTransform.Inverse().Transpose();
    const aiColor4D base = materialColour(scene, mesh);
    const std::uint32_t first = std::uint32_t(model.vertexCount());
    std::vector<bool> usable(mesh.mNumVertices);
    // Files often write "0 0 0" for a normal they leave to the reader (exported STL above all):
    // such a vertex gets the normal of the triangles around it, as one without any does.
    std::vector<bool> lacking(mesh.mNumVertices);
    bool anyLacking = false;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D position = transform * mesh.mVertices[v];
        usable[v] = isFinite(position);
        model.positions.insert(model.positions.end(), {position.x, position.y, position.z});
        aiVector3D normal = mesh.HasNormals() ? normalTransform * mesh.mNormals[v] : aiVector3D();
        if (isFinite(normal) && normal.SquareLength() > 0)
            normal.Normalize();
        if (!isFinite(normal) || !(normal.SquareLength() > 0)) {
            normal = aiVector3D();
            lacking[v] = true;
            anyLacking = true;
        }
        model.normals.insert(model.normals.end(), {normal.x, normal.y, normal.z});
        const aiColor4D colour = mesh.HasVertexColors(0) ? mesh.mColors[0][v] : base;
        model.colours.insert(model.colours.end(),
            {unitComponent(colour.r), unitComponent(colour.g), unitComponent(colour.b)});
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3)
            continue;
        const unsigned* index = face.mIndices;
        const bool inside = index[0] < mesh.mNumVertices && index[1] < mesh.mNumVertices
            && index[2] < mesh.mNumVertices;
        if (!inside || !usable[index[0]] || !usable[index[1]] || !usable[index[2]])
            continue;
        model.indices.insert(model.indices.end(), {first + index[0], first + index[1], first + index[2]});
        if (anyLacking)
            addFaceNormal(model, lacking, first, index);
    }
    if (anyLacking)
        normalise(model, lacking, first);
}

float finiteOr(float value, float otherwise)
{
    return std::isfinite(value) ? value : otherwise;
}

// The scene's lights, as many as are kept, each placed where its node puts it. A light whose node
// hangs from the root stays beside the model; one deeper in the scene belongs to the model.
QList<previewProtocol::ModelLight> sceneLights(const aiScene& scene, const std::vector<Placed>& nodes)
{
    using previewProtocol::ModelLight;
    QList<ModelLight> lights;
    for (unsigned l = 0; l < scene.mNumLights && lights.size() < previewProtocol::mostModelLights; ++l) {
        const aiLight& source = *scene.mLights[l];
        ModelLight light;
        switch (source.mType) {
        case aiLightSource_DIRECTIONAL:
            light.kind = ModelLight::Kind::directional;
            break;
        case aiLightSource_POINT:
            light.kind = ModelLight::Kind::point;
            break;
        case aiLightSource_SPOT:
            light.kind = ModelLight::Kind::spot;
            break;
        case aiLightSource_AMBIENT:
            light.kind = ModelLight::Kind::ambient;
            break;
        default:
            continue; // area lights and the like: not drawn
        }
        const auto placed = std::find_if(nodes.cbegin(), nodes.cend(),
            [&](const Placed& node) { return node.node->mName == source.mName; });
        const aiMatrix4x4 transform = placed != nodes.cend() ? placed->transform : scene.mRootNode->mTransformation;
        light.withModel = placed != nodes.cend() && placed->node->mParent && placed->node->mParent != scene.mRootNode;
        const aiColor3D colour = light.kind == ModelLight::Kind::ambient ? source.mColorAmbient : source.mColorDiffuse;
        // Brighter than white is kept, within reason; not-a-number is dark.
        const float components[3] = {colour.r, colour.g, colour.b};
        for (int c = 0; c < 3; ++c)
            light.colour[c] = std::clamp(finiteOr(components[c], 0), 0.0f, 1e6f);
        const aiVector3D position = transform * source.mPosition;
        aiVector3D direction = aiMatrix3x3(transform) * source.mDirection;
        if (!isFinite(position) || !isFinite(direction))
            continue;
        if (direction.SquareLength() > 0)
            direction.Normalize();
        else
            direction = aiVector3D(0, 0, -1);
        if (!isFinite(direction))
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            light.position[axis] = position[axis];
            light.direction[axis] = direction[axis];
        }
        const float fades[3] = {source.mAttenuationConstant, source.mAttenuationLinear, source.mAttenuationQuadratic};
        const bool fadesWell = std::all_of(std::begin(fades), std::end(fades),
                                   [](float fade) { return std::isfinite(fade) && fade >= 0; })
            && fades[0] + fades[1] + fades[2] > 0;
        light.constantFade = fadesWell ? fades[0] : 1;
        light.linearFade = fadesWell ? fades[1] : 0;
        light.quadraticFade = fadesWell ? fades[2] : 0;
        // The reader gives the cone's whole angles.
        light.outerCone = std::clamp(finiteOr(source.mAngleOuterCone, 1.5708f) / 2, 0.0f, 1.5708f);
        light.innerCone = std::clamp(finiteOr(source.mAngleInnerCone, 0) / 2, 0.0f, light.outerCone);
        lights.append(light);
    }
    return lights;
}

} // namespace

std::optional<ModelMesh> readModel(const QByteArray& contents, const QString& extension)
{
    if (contents.isEmpty() || !previewKind::modelExtensions().contains(extension))
        return std::nullopt;
    Assimp::Importer importer;
    importer.SetIOHandler(new NoFiles); // the importer owns it
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const QByteArray hint = extension.toLatin1();
    // Read first as the file has it, so that the triangles are counted before any work is done
    // on them.
    const aiScene* scene = importer.ReadFileFromMemory(contents.constData(), size_t(contents.size()), 0, hint.constData());
    if (!scene || !scene->mRootNode || scene->mNumMeshes == 0 || !placedNodes(*scene))
        return std::nullopt;
    // Normals the file lacks are made below, in one pass: the reader's own smoothing compares
    // every vertex with every other at the same place, which a crafted file makes take hours.
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_SortByPType);
    if (!scene || !scene->mRootNode)
        return std::nullopt;
    // Triangulating keeps the counts within what was checked.
    const std::optional<std::vector<Placed>> nodes = placedNodes(*scene);
    if (!nodes)
        return std::nullopt;
    ModelMesh model;
    for (const Placed& placed : *nodes) {
        for (unsigned m = 0; m < placed.node->mNumMeshes; ++m) {
            if (placed.node->mMeshes[m] < scene->mNumMeshes)
                appendMesh(model, *scene, *scene->mMeshes[placed.node->mMeshes[m]], placed.transform);
        }
    }
    if (model.indices.empty())
        return std::nullopt;
    model.lights = sceneLights(*scene, *nodes);
    return model;
}

std::optional<ModelMesh> readModelFile(const InputFile& file)
{
    const QString extension = QFileInfo(file.path()).suffix().toLower();
    if (!previewKind::modelExtensions().contains(extension))
        return std::nullopt;
    const std::optional<QByteArray> contents = file.contents(largestModelFile - 1);
    if (!contents)
        return std::nullopt;
    return readModel(*contents, extension);
}

ModelBounds modelBounds(std::span<const float> positions)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double low[3] = {infinity, infinity, infinity};
    double high[3] = {-infinity, -infinity, -infinity};
    const auto finite = [&](size_t i) {
        return std::isfinite(positions[i]) && std::isfinite(positions[i + 1]) && std::isfinite(positions[i + 2]);
    };
    bool any = false;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        if (!finite(i))
            continue;
        any = true;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], double(positions[i + axis]));
            high[axis] = std::max(high[axis], double(positions[i + axis]));
        }
    }
    if (!any)
        return {};
    double centre[3];
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = low[axis] / 2 + high[axis] / 2; // halves first: the sum could overflow
    double largest = 0;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        if (!finite(i))
            continue;
        const double x = positions[i] - centre[0];
        const double y = positions[i + 1] - centre[1];
        const double z = positions[i + 2] - centre[2];
        largest = std::max(largest, std::sqrt(x * x + y * y + z * z));
    }
    return {QVector3D(float(centre[0]), float(centre[1]), float(centre[2])), largest};
}

float stagingScale(double radius)
{
    if (!(std::isfinite(radius) && radius > 0))
        return 1;
    const float scale = float(1 / radius);
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

previewProtocol::ModelBuffers stagedBuffers(const ModelMesh& mesh)
{
    const ModelBounds bounds = modelBounds(mesh.positions);
    const float scale = stagingScale(bounds.radius);
    previewProtocol::ModelBuffers buffers;
    const qsizetype count = mesh.vertexCount();
    buffers.vertices.resize(count * previewProtocol::modelVertexFloats * qsizetype(sizeof(float)));
    auto* out = reinterpret_cast<float*>(buffers.vertices.data());
    for (qsizetype v = 0; v < count; ++v) {
        const float* position = &mesh.positions[size_t(3 * v)];
        const float* normal = &mesh.normals[size_t(3 * v)];
        const float* colour = &mesh.colours[size_t(3 * v)];
        // A vertex no triangle uses may lie anywhere, even at infinity: it goes to the centre.
        const bool finite = std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
        for (int axis = 0; axis < 3; ++axis) {
            const float staged = (position[axis] - bounds.centre[axis]) * scale;
            *out++ = finite && std::isfinite(staged) ? staged : 0;
        }
        out = std::copy(normal, normal + 3, out);
        out = std::copy(colour, colour + 3, out);
        *out++ = 1;
    }
    buffers.indices = QByteArray(reinterpret_cast<const char*>(mesh.indices.data()),
        qsizetype(mesh.indices.size() * sizeof(std::uint32_t)));
    buffers.lights = mesh.lights;
    for (previewProtocol::ModelLight& light : buffers.lights) {
        if (!light.withModel)
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            const float staged = (light.position[axis] - bounds.centre[axis]) * scale;
            light.position[axis] = std::isfinite(staged) ? staged : 0;
        }
    }
    return buffers;
}

} // namespace previews
