/*
 * Builds small glTF models in memory and checks that the loader turns them into meshes, skins,
 * clips and scene objects, or into errors that name the file and the place. GltfBuilder collects
 * the JSON and the binary data side by side, and rig uses it to make the one model that the tests
 * load, damage or put on disk. Its text and glb methods write the same document in the two glTF
 * forms. Models read through models::get are cached by the process, so tests that use it clear the
 * cache after writing their files and again at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "anim_fixture.h"
#include "engine/data/content.h"
#include "engine/data/content_error.h"
#include "support/temp_content.h"

using namespace engine;
using engine::testing::armAngleZ;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Takes three bytes at a time as one 24-bit number and writes it as four digits of 6 bits. Bytes
// missing at the end count as zero and their digits become '=': the single byte 0x4D gives
// 0x4D0000, digits 19 and 16, so "TQ==". Empty input gives an empty string.
std::string base64(const std::vector<uint8_t>& in) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    const uint32_t n = (uint32_t(in[i]) << 16) | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < in.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? digits[n & 63] : '=';
  }
  return out;
}

// A glTF document with one buffer, one view per accessor.
struct GltfBuilder {
  // The parts that add appends to must exist as arrays from the start. The buffers entry is left
  // to text and glb, which know how the bytes will be stored.
  Json doc = {{"asset", {{"version", "2.0"}}}, {"bufferViews", Json::array()}, {"accessors", Json::array()}};
  std::vector<uint8_t> bytes;

  template <class T>
  int add(const std::vector<T>& data, int componentType, const char* type, size_t count, Json extra = Json::object()) {
    while (bytes.size() % 4) bytes.push_back(0);
    // The padding above puts each view on a multiple of four, as float accessors need. In rig the
    // three 16-bit indices end at byte 186, so the view after them starts at 188.
    const size_t offset = bytes.size();
    bytes.resize(offset + data.size() * sizeof(T));
    std::memcpy(bytes.data() + offset, data.data(), data.size() * sizeof(T));
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size() * sizeof(T)}});
    // count is the number of whole elements, not of values: nine floats as VEC3 are 3. The caller
    // must also pass a componentType that fits T, since nothing here compares the two.
    Json acc = {{"bufferView", doc["bufferViews"].size() - 1}, {"componentType", componentType}, {"type", type}, {"count", count}};
    acc.update(extra);
    doc["accessors"].push_back(acc);
    // Returns the index of the accessor just added, which is how meshes, skins and samplers refer
    // to it.
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  std::string text(const std::string& uri = "") {
    // An empty uri embeds the bytes in the document itself. Otherwise the document only points to
    // a file, and the caller has to write the bytes there.
    doc["buffers"] = {{{"byteLength", bytes.size()}, {"uri", uri.empty() ? "data:application/octet-stream;base64," + base64(bytes) : uri}}};
    return doc.dump();
  }
  // The same model as a binary glTF: header, JSON chunk, BIN chunk holding the buffer.
  std::string glb() {
    // A first buffer without a uri is how a binary glTF refers to its BIN chunk. The length given
    // here is the real one, before the chunk is padded.
    doc["buffers"] = {{{"byteLength", bytes.size()}}};
    std::string json = doc.dump();
    // Chunks must be multiples of four long. The JSON is filled up with spaces, which a parser
    // skips, and the binary data with zeros.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    std::string bin(bytes.begin(), bytes.end());
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    std::string out = "glTF";
    auto word = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };  // little-endian, as we run
    word(2);
    // The whole file's length: 12 bytes of header, then 8 bytes of length and type in front of
    // each of the two chunks.
    word(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    word(static_cast<uint32_t>(json.size()));
    out += "JSON";
    out += json;
    word(static_cast<uint32_t>(bin.size()));
    // The explicit 4 keeps the zero byte of the chunk type; built from the bare literal, the
    // string would end after three characters.
    out += std::string("BIN\0", 4);
    out += bin;
    return out;
  }
};

// Component type codes fixed by the glTF standard.
constexpr int kFloat = 5126, kUByte = 5121, kUShort = 5123;

// A triangle skinned to two bones (Hips, Spine), one morph target and one clip that turns the
// spine and steps the hips.
GltfBuilder rig() {
  GltfBuilder g;
  // The vertices are (0, 1, 0), (1, 1, 0) and (0, 2, 0). glTF requires min and max on position
  // accessors.
  const int pos = g.add<float>({0, 1, 0, 1, 1, 0, 0, 2, 0}, kFloat, "VEC3", 3, {{"min", {0, 1, 0}}, {"max", {1, 2, 0}}});
  const int nrm = g.add<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);
  const int col = g.add<float>({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, kFloat, "VEC4", 3);
  // These numbers index the skin's joint list, not the nodes: 0 is Hips and 1 is Spine. With the
  // weights below, the first vertex follows Hips, the last follows Spine and the middle one
  // follows both by half.
  const int jnt = g.add<uint8_t>({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}, kUByte, "VEC4", 3);
  const int wgt = g.add<float>({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0}, kFloat, "VEC4", 3);
  const int idx = g.add<uint16_t>({0, 1, 2}, kUShort, "SCALAR", 3);
  // Morph targets store offsets, not positions: at full weight only the middle vertex moves, up by
  // 0.5.
  const int smile = g.add<float>({0, 0, 0, 0, 0.5f, 0, 0, 0, 0}, kFloat, "VEC3", 3);
  // Inverse binds of Hips at (0, 1, 0) and Spine at (0, 1.5, 0), column-major.
  const int ibm = g.add<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1},
                               kFloat, "MAT4", 2);
  const int times = g.add<float>({0, 1}, kFloat, "SCALAR", 2, {{"min", {0}}, {"max", {1}}});
  const float s = std::sqrt(0.5f);
  const int turn = g.add<float>({0, 0, 0, 1, 0, 0, s, s}, kFloat, "VEC4", 2);  // 0 to 90 degrees about z
  const int hop = g.add<float>({0, 1, 0, 0, 1.2f, 0}, kFloat, "VEC3", 2);
  g.doc["scene"] = 0;
  g.doc["scenes"] = {{{"nodes", {0}}}};
  // Nodes are referred to by their place in this list: 0 Root, 1 Hips, 2 Body, 3 Spine. Children,
  // joints and animation targets all use these numbers, so inserting a node means changing them
  // too.
  g.doc["nodes"] = {{{"name", "Root"}, {"children", {1, 2}}},
                    {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {3}}},
                    {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
                    {{"name", "Spine"}, {"translation", {0, 0.5, 0}}}};
  // The order of the joints must match the order of the inverse bind matrices, Hips first.
  g.doc["skins"] = {{{"name", "Rig"}, {"joints", {1, 3}}, {"inverseBindMatrices", ibm}}};
  g.doc["meshes"] = {{{"name", "BodyMesh"},
                      {"primitives",
                       {{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"COLOR_0", col}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}}},
                         {"indices", idx},
                         {"targets", {{{"POSITION", smile}}}}}}},
                      {"weights", {0.25}},
                      {"extras", {{"targetNames", {"Smile"}}}}}};
  g.doc["animations"] = {{{"name", "Wave"},
                          {"samplers",
                           {{{"input", times}, {"output", turn}, {"interpolation", "LINEAR"}},
                            {{"input", times}, {"output", hop}, {"interpolation", "STEP"}}}},
                          {"channels",
                           {{{"sampler", 0}, {"target", {{"node", 3}, {"path", "rotation"}}}},
                            {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}}}}};
  return g;
}

TEST(Gltf, RoundTripOfASkinAMorphTargetAndAClip) {
  const auto model = loadGltfText(rig().text(), "content/models/hero.gltf");
  EXPECT_EQ(model->name, "hero");
  ASSERT_EQ(model->nodes.size(), 4u);
  EXPECT_THAT(model->roots, ElementsAre(0));

  ASSERT_EQ(model->meshes.size(), 1u);
  const SkinnedMesh& mesh = *model->meshes[0];
  EXPECT_EQ(mesh.vertexCount(), 3);
  EXPECT_EQ(mesh.indices.size(), 3u);
  ASSERT_EQ(mesh.colors.size(), 3u);
  EXPECT_EQ(mesh.colors[1], Vec4(0, 1, 0, 1));
  ASSERT_EQ(mesh.blendShapes.size(), 1u);
  EXPECT_EQ(mesh.blendShapes[0].name, "Smile");
  // The file's weight of 0.25 becomes 25, because the engine counts blend shape weights in
  // percent.
  EXPECT_FLOAT_EQ(mesh.blendShapes[0].defaultWeight, 25.0f);

  ASSERT_EQ(model->skins.size(), 1u);
  const Skeleton& skeleton = *model->skins[0].skeleton;
  ASSERT_EQ(skeleton.boneCount(), 2);
  EXPECT_EQ(skeleton.bones[0].name, "Hips");
  EXPECT_EQ(skeleton.bones[1].name, "Spine");
  // The parent is a place in the skeleton's own bone list, where Hips is 0, and not its node
  // number 1.
  EXPECT_EQ(skeleton.bones[1].parent, 0);

  ASSERT_EQ(model->clips.size(), 1u);
  const AnimationClip& clip = *model->clips[0];
  EXPECT_EQ(clip.name, "Wave");
  EXPECT_FLOAT_EQ(clip.length, 1.0f);
  ASSERT_EQ(clip.tracks.size(), 2u);
  EXPECT_EQ(clip.tracks[clip.trackIndex("Spine")].rotations.interpolation, Interpolation::Linear);
  EXPECT_EQ(clip.tracks[clip.trackIndex("Hips")].positions.interpolation, Interpolation::Step);

  // Instantiated, the bones are objects and the skin follows them.
  TestWorld t;
  SceneObject& hero = model->instantiate(t.scene());
  Transform* spine = hero.transform().find("Root/Hips/Spine");
  ASSERT_NE(spine, nullptr);
  auto* renderer = hero.getComponentInChildren<SkinnedMeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->object().name(), "Body");
  ASSERT_EQ(renderer->bones().size(), 2u);
  EXPECT_EQ(renderer->bones()[1].get(), spine);
  EXPECT_EQ(renderer->blendShapeWeight(0), 25.0f);
  // At its default of 25 the smile would lift the middle vertex by 0.125 and spoil the comparison
  // below. With it off, each bone cancels its inverse bind matrix and the vertices must come out
  // where the mesh has them.
  renderer->setBlendShapeWeight(0, 0);
  std::vector<Vec3> positions, normals;
  renderer->skin(positions, normals);
  ASSERT_EQ(positions.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(glm::distance(positions[i], mesh.positions[i]), 0.0f, 1e-5f) << "bind pose, vertex " << i;

  // The model's clip drives those bones through an Animator.
  AnimatorController controller;
  controller.addState({.name = "Wave", .clip = model->findClip("Wave")});
  hero.addComponent<Animator>().controller = &controller;
  // Half of the 1 s clip: the spine is at 45 of 90 degrees, while the stepped hips stay at height
  // 1, where a linear track would have reached 1.1.
  t.frames(2, 0.25);
  EXPECT_NEAR(armAngleZ(*spine), 45.0f, 0.01f);
  EXPECT_EQ(hero.transform().find("Root/Hips")->localPosition(), Vec3(0, 1, 0)) << "a step key holds until the next";
}

TEST(Gltf, ABinaryModelReadsAsItsTextForm) {
  TempContent content;
  // rig gives the same model on each call, so the binary file and the text below differ only in
  // their container.
  content.write("models/hero.glb", rig().glb());
  models::clearCache();
  const auto text = loadGltfText(rig().text(), "content/models/hero.gltf");
  const auto binary = models::get("models/hero.glb");
  EXPECT_EQ(binary->name, "hero");
  ASSERT_EQ(binary->meshes.size(), 1u);
  EXPECT_EQ(binary->meshes[0]->positions, text->meshes[0]->positions);
  EXPECT_EQ(binary->meshes[0]->indices, text->meshes[0]->indices);
  EXPECT_EQ(binary->meshes[0]->colors, text->meshes[0]->colors);
  ASSERT_EQ(binary->meshes[0]->blendShapes.size(), 1u);
  EXPECT_EQ(binary->meshes[0]->blendShapes[0].name, "Smile");
  ASSERT_EQ(binary->skins.size(), 1u);
  EXPECT_EQ(binary->skins[0].skeleton->boneCount(), 2);
  ASSERT_NE(binary->findClip("Wave"), nullptr);
  const AnimationClip& clip = *binary->findClip("Wave");
  EXPECT_FLOAT_EQ(clip.length, 1.0f);
  EXPECT_EQ(clip.tracks.size(), text->findClip("Wave")->tracks.size());
  models::clearCache();
}

TEST(Gltf, DamagedBinaryModelsAreNamedErrors) {
  const std::string good = rig().glb();
  // Copies the good file and overwrites the four bytes at one offset, so each such row has a
  // single wrong field.
  auto withWord = [&](size_t at, uint32_t v) {
    std::string s = good;
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  uint32_t jsonLength = 0;
  std::memcpy(&jsonLength, good.data() + 12, 4);
  // Byte 12 holds the JSON chunk's length. Its data starts at 20, after the 12-byte header and the
  // 8-byte chunk header, so the BIN chunk's length field comes right after that data.
  const size_t binHeader = 20 + jsonLength;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "not a binary glTF"},
      {"text under a binary name", rig().text(), "not a binary glTF"},
      {"cut short", good.substr(0, good.size() / 2), "bytes but the file has"},
      {"header only", good.substr(0, 12), "cut short"},
      {"version 1", withWord(4, 1), "binary glTF version 1"},
      {"JSON chunk past the end", withWord(12, 0x10000000), "the JSON chunk's length"},
      {"BIN chunk past the end", withWord(binHeader, 0x10000000), "BIN Chunk data length exceeds"},
  };
  for (const Case& c : cases) {
    TempContent content;
    content.write("models/broken.glb", c.bytes);
    // The rows reuse one path, so the cache is emptied before each load.
    models::clearCache();
    try {
      models::get("models/broken.glb");
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr("content/models/broken.glb: ")) << c.name;
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
    }
  }
  // A fresh folder with nothing written to it, for the case where the file doesn't exist at all.
  TempContent empty;
  EXPECT_THAT([] { models::get("models/missing.glb"); },
              ::testing::ThrowsMessage<ContentError>(::testing::AllOf(HasSubstr("content/models/missing.glb"), HasSubstr("no such file"))));
  models::clearCache();
}

TEST(Gltf, BrokenModelsAreNamedErrors) {
  struct Case {
    const char* name;
    void (*breakIt)(GltfBuilder&);
    const char* message;
  };
  // Each row edits the document before it is written out. A count of 300 needs 3600 bytes from a
  // view of 36. The second row drops the inverse bind matrices as well, since two matrices for one
  // joint would be another fault. In the third, Root claims Spine, which Hips already has as a
  // child.
  const Case cases[] = {
      {"accessor past its view", [](GltfBuilder& g) { g.doc["accessors"][0]["count"] = 300; },
       "/accessors/0: the accessor reaches past the end"},
      {"joint beyond the skin",
       [](GltfBuilder& g) {
         g.doc["skins"][0]["joints"] = {1};
         g.doc["skins"][0].erase("inverseBindMatrices");
       },
       "/nodes/2: mesh 0: joint 1 is beyond the skin's 1 bones"},
      {"node with two parents",
       [](GltfBuilder& g) {
         g.doc["nodes"][0]["children"] = {1, 2, 3};
       },
       "/nodes/1/children: node 3 has more than one parent"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so one row's damage doesn't carry over into the next.
    GltfBuilder g = rig();
    c.breakIt(g);
    try {
      loadGltfText(g.text(), "content/models/broken.gltf");
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("content/models/broken.gltf: ") + c.message)) << c.name;
    }
  }
}

TEST(Gltf, BuffersAreReadFromTheModelsFolderOnly) {
  TempContent content;
  GltfBuilder g = rig();
  const std::vector<char> raw(g.bytes.begin(), g.bytes.end());
  // The same good bytes go to both places, so the second model can fail only because of where its
  // buffer lies.
  content.write("models/hero.bin", std::string(raw.begin(), raw.end()));
  content.write("secret.bin", std::string(raw.begin(), raw.end()));
  content.write("models/hero.gltf", g.text("hero.bin"));
  content.write("models/sneaky.gltf", g.text("../secret.bin"));
  models::clearCache();

  EXPECT_EQ(models::get("models/hero.gltf")->meshes.size(), 1u);
  try {
    models::get("models/sneaky.gltf");
    ADD_FAILURE() << "read a buffer outside the model's folder";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("content/models/sneaky.gltf"));
    EXPECT_THAT(e.what(), HasSubstr("from its own folder only"));
  }
  models::clearCache();
}

TEST(Gltf, AConfiguredRendererFindsItsBonesByNameBelowItsAnimator) {
  TempContent content;
  static const bool registered = [] {
    registerAnimTypes(TypeRegistry::global());
    return true;
  }();
  (void)registered;
  content.write("models/hero.gltf", rig().text());
  models::clearCache();
  TestWorld t;
  LoadContext ctx("content/templates/hero.json");
  // The bones stand beside the Model branch, not under the renderer, so they can be found only by
  // searching from the object with the Animator. The part after '#' names the node in the file
  // whose mesh and skin are used.
  SceneObject& hero = content::buildObject(Json::parse(R"({
    "name": "Hero",
    "components": [{"type": "Animator"}],
    "children": [{"name": "Hips", "children": [{"name": "Spine"}]},
                 {"name": "Model", "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "mesh": "models/hero.gltf#Body"}]}]}]})"),
                                           t.scene(), nullptr, ctx);
  ctx.runFixups();
  t.scene().finishBuild(hero);
  auto* renderer = hero.getComponentInChildren<SkinnedMeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sharedMesh(), nullptr);
  // The bones must come in the order of the skin's joints, because the vertices refer to them by
  // number.
  ASSERT_EQ(renderer->bones().size(), 2u);
  EXPECT_EQ(renderer->bones()[0].get(), hero.transform().find("Hips"));
  EXPECT_EQ(renderer->bones()[1].get(), hero.transform().find("Hips/Spine"));

  // An unknown node name is reported while the object is being built, so no fixups are run here.
  LoadContext bad("content/templates/bad.json");
  EXPECT_THAT(
      [&] {
        content::buildObject(Json::parse(R"({"components": [{"type": "SkinnedMeshRenderer", "mesh": "models/hero.gltf#Head"}]})"),
                             t.scene(), nullptr, bad);
      },
      ::testing::ThrowsMessage<ContentError>(
          HasSubstr("/components/0/mesh: the model content/models/hero.gltf has no node named \"Head\"")));
  models::clearCache();
}

}  // namespace
