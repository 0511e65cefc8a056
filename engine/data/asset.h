#pragma once
// Data assets: typed objects loaded by name from content/assets/ on first use and kept until the
// program exits. Their run-time state (subscribers, flags) is never written back.
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  // The asset's file name without extension; empty for temporaries made in code, which are
  // never traced.
  const std::string& assetName() const { return assetName_; }
  void setAssetName(std::string name) { assetName_ = std::move(name); }
  // Runs once after the asset's fields are read.
  virtual void loaded() {}

 private:
  std::string assetName_;
};

class Assets {
 public:
  // The process-wide store; the content loader fills it, tests may reset it between cases.
  static Assets& global();

  // The asset of that name, loaded on first use. Throws ContentError when there is no such asset
  // or it is of another type.
  Asset& get(const std::string& name);
  template <class T>
  T& get(const std::string& name);
  bool isLoaded(const std::string& name) const { return byName_.count(name) != 0; }
  // "content/assets/....json" of a loaded asset, for messages; "" for one made in code.
  std::string fileOf(const std::string& name) const;

  // Adds an asset made in code under a name (tests, tools).
  template <class T>
  T& add(const std::string& name, std::unique_ptr<T> asset) {
    T& ref = *asset;
    asset->setAssetName(name);
    byName_[name] = std::move(asset);
    return ref;
  }
  template <class T>
  T& make(const std::string& name) {
    return add(name, std::make_unique<T>());
  }

  // Drops every asset. Only for tests and tools: live components may still point at them.
  void reset();

 private:
  [[noreturn]] static void wrongType(const Asset& a, const char* wanted);
  std::unordered_map<std::string, std::unique_ptr<Asset>> byName_;
  std::unordered_map<std::string, std::string> files_;  // asset name -> file below content/assets
  bool indexed_ = false;
};

template <class T>
T& Assets::get(const std::string& name) {
  Asset& a = get(name);
  if (T* t = dynamic_cast<T*>(&a)) return *t;
  wrongType(a, typeid(T).name());
}

}  // namespace engine
