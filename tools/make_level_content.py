#!/usr/bin/env python3
"""Writes the main loop's content: its data assets, templates, the boot and level scenes and the
physics layers, so that the game plays from boot through a level to the next one.

  python3 tools/make_level_content.py [CONTENT_DIR]   (content/ of the repository by default)

Outputs (all below content/; edit this script, never the outputs)
  physics.json                 layer names and the pairs that never meet
  assets/variables/            the shared variables, the save record, the enemy registry
  assets/channels/             the trigger and enemy channels
  assets/tuning/               read-only tuning values and layer masks
  assets/materials/            the palette: track pastels, gates, characters, plates, skies
  assets/sounds/               prepared sound requests for wired events
  assets/level/                the level data and one asset per set piece
  templates/                   characters, gates, set pieces, premade levels, end piece, plates, clouds
  scenes/boot.json, level.json

The character is the shared humanoid (models/humanoid.glb); its bones are read from the model,
so the skeletons written here always match it. Standard library only and deterministic.

Geometry
  The track runs along +z from z = 0, 7.5 wide (x from -3.75 to 3.75); the steering limits keep
  the character within x = +-3, so only the narrow pieces (bridges, split lanes) can be fallen off.
  Every enemy faces the player (-z). Enemies stand in lanes so that each unbeatable one can be
  passed by; an enemy that cannot be passed (on a bridge) gives strength, so it is always beatable.
"""
import json
import os
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# Another content folder may be given (a scratch copy to try changes in).
CONTENT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "content")
MODEL = "models/humanoid.glb"

written = []


def out(rel, doc):
    path = os.path.join(CONTENT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")
    written.append(rel)


def r3(v):
    return [round(float(x), 4) for x in v]


# ------------------------------------------------------------------------------------------------
# Layers. Triggers sit on a layer of their own that meets only the player, so gates, fight and
# strength volumes hear nobody else; ragdolls do not meet the player's capsule (it runs through a
# fallen enemy) nor their own kind (limbs of one body would push each other apart on release).
# The punching glove (Fist) does not meet enemies: an enemy's body is frozen, its colliders off,
# until the punch clip's impact event has knocked it out, so any touch of the glove would be a
# second hit on an enemy already down, counted again by the punch force. It meets one thing
# besides props: the champion's hit box (Target), where the finisher's uppercut lands.

LAYERS = {"Default": 0, "TransparentFX": 1, "Ignore Raycast": 2, "Water": 4, "UI": 5,
          "Ground": 8, "Player": 9, "Volume": 10, "Enemy": 11, "Champ": 12, "Plate": 13, "Fist": 14, "Target": 15}
L = LAYERS
GAME_LAYERS = ["Default", "Ground", "Player", "Volume", "Enemy", "Champ", "Plate", "Fist", "Target"]
MEETS = {
    ("Ground", "Player"), ("Ground", "Enemy"), ("Ground", "Champ"), ("Ground", "Default"),
    ("Player", "Volume"), ("Player", "Default"),
    ("Enemy", "Plate"), ("Enemy", "Default"),
    ("Champ", "Plate"), ("Champ", "Default"),
    ("Default", "Default"), ("Default", "Plate"), ("Default", "Fist"),
    ("Target", "Fist"),
}


def physics():
    names = {str(v): k for k, v in sorted(LAYERS.items(), key=lambda kv: kv[1])}
    ignore = []
    for i, a in enumerate(GAME_LAYERS):
        for b in GAME_LAYERS[i:]:
            if (a, b) not in MEETS and (b, a) not in MEETS:
                ignore.append([a, b])
    # One pair a line: the list is read by people looking for why two things pass through each other.
    path = os.path.join(CONTENT, "physics.json")
    with open(path, "w", encoding="utf-8") as f:
        f.write('{\n "layerNames": %s,\n "ignore": [\n' % json.dumps(names))
        f.write(",\n".join("  " + json.dumps(p) for p in ignore))
        f.write("\n ]\n}\n")
    written.append("physics.json")


# ------------------------------------------------------------------------------------------------
# Data assets.

def asset(name):
    return {"asset": name}


def variables():
    floats = {
        # The strength at launch; every attempt starts again from StartStrength.
        "PlayerStrength": 10, "StartStrength": 10,
        "PunchForce": 0, "GameMultiplier": 1, "LevelLength": 0, "Progress": 0, "MissingPoints": 0,
    }
    for k, v in floats.items():
        out("assets/variables/%s.json" % k, {"type": "FloatSO", "_value": v})
    out("assets/variables/Coins.json", {"type": "IntSO", "_value": 0})
    out("assets/variables/CurrentLevel.json", {"type": "IntSO", "_value": 1})
    out("assets/variables/ThrowImpulse.json", {"type": "Vector3SO", "_value": THROWS[0]})
    out("assets/variables/NoThrow.json", {"type": "Vector3SO", "_value": [0, 0, 0]})
    # Scenes point these at their transforms when they start.
    out("assets/variables/CameraFollow.json", {"type": "TransformSO"})
    out("assets/variables/CameraLook.json", {"type": "TransformSO"})
    out("assets/variables/Save.json", {"type": "SaveChannelSO", "DefaultValues": {"Level": 1, "Coin": 0},
                                       "_level": asset("CurrentLevel"), "_coin": asset("Coins")})
    out("assets/variables/Enemies.json", {"type": "EnemyHolderSO"})
    # The champion's own registry, so that planning the track's enemies never counts it.
    out("assets/variables/Champions.json", {"type": "EnemyHolderSO"})
    out("assets/variables/InputReader.json", {"type": "InputReaderSO"})
    settings_assets()


def settings_assets():
    # The settings screen's mirrors of the stored settings (the store is the truth; these show it).
    for k in ("SoundOn", "VibrationOn"):
        out("assets/variables/%s.json" % k, {"type": "BoolSO", "_value": True})
    # The panel eases in: quick at first, settling at full alpha.
    out("assets/variables/PanelFadeIn.json", {"type": "AnimationCurveSO", "_value": {"keys": [[0, 0, 2.2, 2.2], [1, 1, 0, 0]]}})


def curve(*keys):
    return {"keys": [list(k) for k in keys]}


def trophy_curves():
    # Over the 0..1 of one playback, added to the pose it starts from: a hop with a small second
    # bounce, a wobble about z, and a swell that peaks at the top of the hop.
    flat = curve((0, 0, 0, 0), (1, 0, 0, 0))
    out("assets/anim/TrophyHop.json", {"type": "AnimationCurve3DSO", "X": flat,
                                       "Y": curve((0, 0, 5, 5), (0.35, 1.1, 0, 0), (0.7, 0, -3, 2), (0.85, 0.25, 0, 0), (1, 0, -1.5, 0)),
                                       "Z": flat})
    out("assets/anim/TrophyWobble.json", {"type": "AnimationCurve3DSO", "X": flat, "Y": flat,
                                          "Z": curve((0, 0, 0, 0), (0.25, 14, 0, 0), (0.5, -12, 0, 0), (0.75, 6, 0, 0), (1, 0, 0, 0))})
    swell = curve((0, 0, 0, 0), (0.35, 0.35, 0, 0), (1, 0, 0, 0))
    out("assets/anim/TrophySwell.json", {"type": "AnimationCurve3DSO", "X": swell, "Y": swell, "Z": swell})


TRIGGERS = ["SetLevel", "LevelGenerated", "RestartLevel", "NextLevel", "RunStart", "Fail", "SecondPhase",
            "FinishingPunch", "EndOfGame", "RunEnd",
            # The champion raises this once it has taken over the camera targets, so the rig
            # reads them after they changed.
            "ChampionLaunched",
            # Raised just before a fight by the lane the enemy stands in; the level scene picks
            # the matching knock-out throw.
            "ThrowStraight", "ThrowLeft", "ThrowRight"]
ENEMY_CHANNELS = ["PlayerPunch", "EnemyHit"]


def channels():
    for n in TRIGGERS:
        out("assets/channels/%s.json" % n, {"type": "TriggerChannelSO"})
    for n in ENEMY_CHANNELS:
        out("assets/channels/%s.json" % n, {"type": "EnemyChannelSO"})


# Knock-out impulses on the enemy's hips: a ~22 kg ragdoll leaves at about 15 units a second, faster
# than the player runs, so the punching glove never catches up with a body already down.
THROWS = [[0, 160, 330], [-150, 150, 270], [150, 150, 270]]

TUNING_FLOATS = {
    "RunSpeed": 8.5,          # world units per second
    "SteerLerp": 3.5,         # how far ahead the character aims; smaller turns sharper
    "MaxMuscle": 100,         # the strength at which a body is fully grown
    "PlayerMinScale": 0.85, "PlayerMaxScale": 1.4,
    "EnemyMinScale": 0.85, "EnemyMaxScale": 1.45,
    "MaxForce": 60, "ForceAdd": 15,
    "ChampMaxVelocity": 48,
    "MinLength": 140, "MaxLength": 420, "LengthStep": 20,
    "BeatablePercent": 0.6,
}
TUNING_INTS = {"MinEnemyCount": 2, "BaseMaxLevel": 20, "MaxLevelStep": 10}


def tuning():
    for k, v in TUNING_FLOATS.items():
        out("assets/tuning/%s.json" % k, {"type": "FloatSO", "_value": v})
    for k, v in TUNING_INTS.items():
        out("assets/tuning/%s.json" % k, {"type": "IntSO", "_value": v})
    out("assets/tuning/PlayerLayer.json", {"type": "LayerMaskSO", "_value": [L["Player"]]})
    out("assets/tuning/ChampLayer.json", {"type": "LayerMaskSO", "_value": [L["Champ"]]})


TRACK_COLOURS = {"TrackPink": "#ff9ec0", "TrackYellow": "#ffd766", "TrackMint": "#7fdcb4", "TrackBlue": "#93adff",
                 "TrackPeach": "#ffb184", "TrackLilac": "#c7a6ff"}
SKIES = {
    "SkyMorning": ["#fff4e0", "#ffd6e8", "#8ec9ff"],
    "SkyNoon": ["#e9fbff", "#9fdcff", "#3d9bff"],
    "SkyDusk": ["#ffe1a8", "#ff9fb2", "#7a6cff"],
    "SkyMint": ["#f4fff6", "#a9f0d1", "#3fb6c9"],
}


def materials():
    for k, c in TRACK_COLOURS.items():
        out("assets/materials/%s.json" % k, {"type": "Material", "color": c})
    flat = {
        "TrackEdge": "#ffffff", "StartPad": "#b9c2e8",
        "GateFrame": "#ffffff", "GateGoodSolid": "#36c95a", "GateBadSolid": "#ff4b42",
        "Plate": "#ffe27a", "PlateRim": "#ffffff", "PlateEnd": "#ffb020",
        "ArchPost": "#ffffff", "ArchBanner": "#ff5a8a",
        "Cloud": "#ffffff",
        "Trophy": "#ffc83d", "TrophyStand": "#ffffff",
    }
    for k, c in flat.items():
        out("assets/materials/%s.json" % k, {"type": "Material", "color": c})
    out("assets/materials/GateGood.json", {"type": "Material", "color": "#4fe070a0", "transparent": True})
    out("assets/materials/GateBad.json", {"type": "Material", "color": "#ff4b4298", "transparent": True})
    # The model's vertex colours paint shirt, skin and gloves; the material tints the whole figure.
    skins = {"PlayerSkin": "#ffffff", "EnemySkin": "#ffb3b3", "EnemyGiverSkin": "#b5ffbf", "EnemyBruteSkin": "#ff7070",
             "ChampSkin": "#ffd36b"}
    for k, c in skins.items():
        out("assets/materials/%s.json" % k, {"type": "Material", "vertexColors": True, "color": c})
    out("assets/materials/GloveFire.json", {"type": "Material", "vertexColors": True, "transparent": True, "unlit": True})
    out("assets/materials/Confetti.json", {"type": "Material", "vertexColors": True, "transparent": True, "unlit": True})
    for k, g in SKIES.items():
        out("assets/materials/%s.json" % k, {"type": "Material", "gradient": g, "unlit": True})


SOUND_REQUESTS = {
    # name: clip, channel, randomize, spread, volume
    "GateGoodSound": ("coin", 2, True, 0.08, 0.8),
    "GateBadSound": ("whoosh", 2, True, 0.08, 0.8),
    "FailSound": ("fail", 2, False, 0, 1),
    "WinSound": ("win", 2, False, 0, 1),
    "ClickSound": ("click", 2, False, 0, 0.8),
    "LaunchSound": ("punch_heavy", 2, False, 0, 1),
    # The finisher's wind-up, and the champion's body landing on a plate.
    "WindUpSound": ("whoosh", 2, False, 0, 0.9),
    "ThudSound": ("hit", 0, True, 0.12, 0.7),
}


def sounds():
    for k, (clip, ch, rnd, spread, vol) in SOUND_REQUESTS.items():
        out("assets/sounds/%s.json" % k, {"type": "SoundPlayChannelSO", "Sound": clip, "SoundChannel": ch, "Randomize": rnd,
                                          "PitchMid": 1, "RandomRange": spread, "Volume": vol})


# ------------------------------------------------------------------------------------------------
# Scene-building helpers.

def node(name, pos=None, rot=None, scale=None, comps=None, children=None, layer=None, active=None, tag=None):
    n = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = LAYERS[layer] if isinstance(layer, str) else layer
    if active is not None:
        n["active"] = active
    if pos is not None:
        n["position"] = r3(pos)
    if rot is not None:
        n["rotation"] = r3(rot)
    if scale is not None:
        n["scale"] = r3(scale) if isinstance(scale, (list, tuple)) else r3([scale] * 3)
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def mr(mesh, mat):
    return {"type": "MeshRenderer", "mesh": mesh, "material": asset(mat)}


def box(size):
    return {"primitive": "box", "size": r3(size)}


def call(target, op, arg=None):
    c = {"target": target, "call": op}
    if arg is not None:
        c["arg"] = arg
    return c


def comp(path):
    return {"component": path}


def objref(path):
    return {"object": path}


def trigger_volume(name, pos, size, on_enter, extra=None):
    """A trigger box that reports the player only."""
    comps = [{"type": "BoxCollider", "isTrigger": True, "size": r3(size)},
             {"type": "EventTriggerCollider", "_observedLayers": asset("PlayerLayer"), "OnEnter": on_enter}]
    return node(name, pos=pos, layer="Volume", comps=comps + (extra or []))


def floor(name, x, z0, z1, width, mat, edges=True):
    """A static slab of track from z0 to z1, top at y = 0, batched with the level."""
    length = z1 - z0
    cz = (z0 + z1) / 2
    children = []
    if edges:
        for side, sx in (("L", -1), ("R", 1)):
            children.append(node("Edge" + side, pos=[sx * (width / 2 - 0.06), 0.015, 0], comps=[
                {"type": "StaticOnCreate"}, mr(box([0.12, 0.62, length]), "TrackEdge")]))
    return node(name, pos=[x, -0.3, cz], layer="Ground", comps=[
        {"type": "StaticOnCreate"}, mr(box([width, 0.6, length]), mat),
        {"type": "BoxCollider", "size": r3([width, 0.6, length])}], children=children)


def text(s, size, colour="#ffffff", outline="#2b2160", width=6, shadow=False, align=None, fmt=None, fit=False):
    t = {"type": "Text", "text": s, "fontSize": size, "color": colour}
    if fit:
        t["fitWidth"] = True
    if outline:
        t["outline"] = outline
        # The glyphs' distance field reaches about a tenth of the font size past each edge; a wider
        # outline would fill the glyph boxes.
        t["outlineWidth"] = round(min(width, 0.075 * size), 2)
    if shadow:
        t["shadow"] = "#00000055"
        t["shadowOffset"] = [0, -4]
    if align:
        t["alignment"] = align
    if fmt:
        t["format"] = fmt
    return t


def rect(amin, amax, pivot, pos, size):
    return {"type": "UiRect", "anchorMin": amin, "anchorMax": amax, "pivot": pivot, "position": pos, "size": size}


def centred(pos, size, anchor=(0.5, 0.5)):
    return rect(list(anchor), list(anchor), [0.5, 0.5], list(pos), list(size))


def stretch():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


# The screens' canvases are drawn up for a 1080x1920 portrait screen and scale it to the window,
# keeping all of it in view, so a size or offset takes the same share of every screen. Their
# layouts below are written in points of the default 540x960 window, two reference pixels each;
# on_reference() turns them into reference pixels.
REFERENCE = [1080, 1920]
POINT = 2


def screen_canvas(sort_order):
    return {"type": "Canvas", "referenceResolution": REFERENCE, "screenMatch": "Expand", "sortOrder": sort_order}


def on_reference(n, inside=False):
    for c in n.get("components", []):
        if c["type"] == "Canvas" and "referenceResolution" in c:
            inside = True
    if inside:
        for c in n.get("components", []):
            fields = {"UiRect": ("position", "size"), "Text": ("fontSize", "outlineWidth", "shadowOffset"),
                      "Image": ("cornerRadius",)}.get(c["type"], ())
            for f in fields:
                if f in c:
                    c[f] = [round(v * POINT, 4) for v in c[f]] if isinstance(c[f], list) else round(c[f] * POINT, 4)
    for child in n.get("children", []):
        on_reference(child, inside)
    return n


# ------------------------------------------------------------------------------------------------
# The humanoid: bones read from the model, with the bind pose's local offsets.

def read_skeleton():
    # A binary glTF: a 12-byte header, then the JSON chunk's length and type before its text.
    with open(os.path.join(CONTENT, MODEL), "rb") as f:
        data = f.read()
    magic, _, _, json_length, json_type = struct.unpack_from("<4sIIII", data)
    if magic != b"glTF" or json_type != 0x4E4F534A:
        sys.exit("%s: not a binary glTF with a JSON chunk first" % os.path.join(CONTENT, MODEL))
    g = json.loads(data[20:20 + json_length])
    nodes = g["nodes"]
    skin = g["skins"][0]
    joints = set(skin["joints"])
    parent = {}
    for i, n in enumerate(nodes):
        for c in n.get("children", []):
            parent[c] = i
    roots = [j for j in skin["joints"] if parent.get(j) not in joints]
    return nodes, roots


NODES, BONE_ROOTS = read_skeleton()

# Ragdoll parts: mass (kg), collider and joint to the parent body. Colliders sit between a bone
# and its child, so they follow the limb; hands and feet ride on the forearm and shin bodies.
RAGDOLL = {
    "Hips": (5, {"type": "BoxCollider", "size": [0.34, 0.24, 0.24], "center": [0, 0.03, 0]}, None),
    "Chest": (5, {"type": "BoxCollider", "size": [0.42, 0.36, 0.26], "center": [0, 0.12, 0]},
              ("ConeTwistJoint", "Hips", {"axis": [0, 1, 0], "swingAxis": [1, 0, 0], "twistLimit": 15, "swing1Limit": 25, "swing2Limit": 20})),
    "Head": (1.5, {"type": "SphereCollider", "radius": 0.13, "center": [0, 0.12, 0.01]},
             ("ConeTwistJoint", "Chest", {"axis": [0, 1, 0], "swingAxis": [1, 0, 0], "twistLimit": 30, "swing1Limit": 35, "swing2Limit": 30})),
    "UpperArmL": (1.2, {"type": "CapsuleCollider", "radius": 0.065, "height": 0.32, "center": [-0.026, -0.133, 0]},
                  ("ConeTwistJoint", "Chest", {"axis": [0, -1, 0], "swingAxis": [0, 0, 1], "twistLimit": 30, "swing1Limit": 70, "swing2Limit": 70})),
    "UpperArmR": (1.2, {"type": "CapsuleCollider", "radius": 0.065, "height": 0.32, "center": [0.026, -0.133, 0]},
                  ("ConeTwistJoint", "Chest", {"axis": [0, -1, 0], "swingAxis": [0, 0, 1], "twistLimit": 30, "swing1Limit": 70, "swing2Limit": 70})),
    "ForeArmL": (1.0, {"type": "CapsuleCollider", "radius": 0.06, "height": 0.3, "center": [-0.024, -0.123, 0]},
                 ("HingeJoint", "UpperArmL", {"axis": [1, 0, 0], "useLimits": True, "minLimit": -110, "maxLimit": 110})),
    "ForeArmR": (1.0, {"type": "CapsuleCollider", "radius": 0.06, "height": 0.3, "center": [0.024, -0.123, 0]},
                 ("HingeJoint", "UpperArmR", {"axis": [1, 0, 0], "useLimits": True, "minLimit": -110, "maxLimit": 110})),
    "UpperLegL": (2.5, {"type": "CapsuleCollider", "radius": 0.085, "height": 0.46, "center": [0, -0.205, 0]},
                  ("ConeTwistJoint", "Hips", {"axis": [0, -1, 0], "swingAxis": [1, 0, 0], "twistLimit": 20, "swing1Limit": 60, "swing2Limit": 30})),
    "UpperLegR": (2.5, {"type": "CapsuleCollider", "radius": 0.085, "height": 0.46, "center": [0, -0.205, 0]},
                  ("ConeTwistJoint", "Hips", {"axis": [0, -1, 0], "swingAxis": [1, 0, 0], "twistLimit": 20, "swing1Limit": 60, "swing2Limit": 30})),
    "LowerLegL": (2.0, {"type": "CapsuleCollider", "radius": 0.07, "height": 0.46, "center": [0, -0.2, 0]},
                  ("HingeJoint", "UpperLegL", {"axis": [1, 0, 0], "useLimits": True, "minLimit": -110, "maxLimit": 110})),
    "LowerLegR": (2.0, {"type": "CapsuleCollider", "radius": 0.07, "height": 0.46, "center": [0, -0.2, 0]},
                  ("HingeJoint", "UpperLegR", {"axis": [1, 0, 0], "useLimits": True, "minLimit": -110, "maxLimit": 110})),
}
RAGDOLL_EXTRA = {
    "GloveL": {"type": "SphereCollider", "radius": 0.13},
    "GloveR": {"type": "SphereCollider", "radius": 0.13},
    "FootL": {"type": "BoxCollider", "size": [0.12, 0.08, 0.26], "center": [0, -0.04, 0.06]},
    "FootR": {"type": "BoxCollider", "size": [0.12, 0.08, 0.26], "center": [0, -0.04, 0.06]},
}


def skeleton(prefix, ragdoll_layer=None, bone_extras=None):
    """The bone objects below the animated object. `prefix` is the animated object's path in its
    document, for the joints' references to their parent bodies. With a ragdoll layer every part
    gets its body, collider and joint."""
    bone_extras = bone_extras or {}
    paths = {}

    def build(i, path):
        n = NODES[i]
        name = n["name"]
        mypath = path + "/" + name
        paths[name] = mypath
        comps = []
        if ragdoll_layer and name in RAGDOLL:
            mass, coll, joint = RAGDOLL[name]
            comps.append({"type": "RigidBody", "mass": mass, "drag": 0.05, "angularDrag": 0.3})
            comps.append(coll)
            if joint:
                kind, other, fields = joint
                j = {"type": kind, "connectedBody": comp(paths[other] + ":RigidBody")}
                j.update(fields)
                comps.append(j)
        if ragdoll_layer and name in RAGDOLL_EXTRA:
            comps.append(RAGDOLL_EXTRA[name])
        comps += bone_extras.get(name, {}).get("components", [])
        children = [build(c, mypath) for c in n.get("children", [])]
        children += bone_extras.get(name, {}).get("children", [])
        layer = ragdoll_layer if ragdoll_layer else bone_extras.get(name, {}).get("layer")
        return node(name, pos=n.get("translation", [0, 0, 0]), comps=comps, children=children, layer=layer)

    return [build(r, prefix) for r in BONE_ROOTS], paths


def body_mesh(skin):
    return node("Body", comps=[{"type": "SkinnedMeshRenderer", "mesh": MODEL + "#Body"},
                               {"type": "SkinMaterial", "material": asset(skin)}])


# ------------------------------------------------------------------------------------------------
# Templates.

GATE_VALUES = [5, 10, 15, 20, 30, -5, -10, -15, -20]


def gate_name(v, narrow=False):
    return ("gate_%s%d" % ("plus" if v > 0 else "minus", abs(v))) + ("_narrow" if narrow else "")


def gate_template(v, narrow):
    good = v > 0
    w = 2.0 if narrow else 3.0
    mat = "GateGood" if good else "GateBad"
    label = "%+d" % v
    on_enter = [call(comp("Gate:MusclePickup"), "DoAction"),
                call(asset("GateGoodSound" if good else "GateBadSound"), "Play"),
                # Taken once: the gate goes, so a second touch of its volume never counts.
                call(objref("Gate"), "SetActive", False)]
    return node("Gate", layer="Volume", comps=[
        # Narrower than the frame: two gates side by side leave a gap wider than the character, so
        # running between them takes neither and no run takes both.
        {"type": "BoxCollider", "isTrigger": True, "size": [w - 0.8, 3.0, 0.5], "center": [0, 1.5, 0]},
        {"type": "EventTriggerCollider", "_observedLayers": asset("PlayerLayer"), "OnEnter": on_enter},
        {"type": "MusclePickup", "_muscleChange": v, "_muscleAmount": asset("PlayerStrength")}],
        children=[
            node("Panel", pos=[0, 1.3, 0], comps=[mr(box([w - 0.16, 2.3, 0.06]), mat)]),
            node("Top", pos=[0, 2.5, 0], comps=[mr(box([w, 0.16, 0.16]), "GateGoodSolid" if good else "GateBadSolid")]),
            node("PostL", pos=[-w / 2, 1.25, 0], comps=[mr({"primitive": "box", "size": [0.14, 2.5, 0.14]}, "GateFrame")]),
            node("PostR", pos=[w / 2, 1.25, 0], comps=[mr({"primitive": "box", "size": [0.14, 2.5, 0.14]}, "GateFrame")]),
            node("Label", pos=[0, 1.45, -0.05], comps=[
                {"type": "Canvas", "mode": "WorldSpace", "size": [220, 110], "worldScale": 0.011},
            ], children=[node("Value", comps=[text(label, 92, "#ffffff", "#1d5c2e" if good else "#7a1010", 7)])]),
        ])


ENEMY_KINDS = {
    # template: preset kind, planned change when the level plans no enemies, tint
    "enemy": ("Random", 5, "EnemySkin"),
    "enemy_giver": ("GiveStrength", 8, "EnemyGiverSkin"),
    "enemy_brute": ("RemoveStrength", -60, "EnemyBruteSkin"),
}


def enemy_template(name):
    kind, change, skin = ENEMY_KINDS[name]
    bones, paths = skeleton("Enemy/Model", ragdoll_layer="Enemy")
    model = node("Model", rot=[0, 180, 0], comps=[
        {"type": "Animator", "controller": asset("EnemyAnimator")},
        {"type": "CharacterAnimationControls", "_animator": comp("Enemy/Model:Animator"), "_punchAnims": ["Punch1", "Punch2", "Punch3"]},
        {"type": "ImpulseSource", "amplitude": 0.5, "duration": 0.3},
        {"type": "RagdollEnabler"},
    ], children=[body_mesh(skin)] + bones)
    # The shadow rides on the hips, so it goes with the body when it is knocked away.
    hips = bones[0]
    hips.setdefault("components", []).append({"type": "BlobShadow", "radius": 0.5, "opacity": 0.35, "groundHeight": 0.0})
    label = node("Label", pos=[0, 2.6, 0], comps=[
        {"type": "Canvas", "mode": "WorldSpace", "size": [130, 64], "worldScale": 0.011},
        {"type": "UiGroup", "alpha": 0},
        {"type": "EnemyStrengthIndicator", "_enemy": comp("Enemy:Enemy"), "_text": comp("Enemy/Label/Badge/Value:Text"), "_duration": 0.4},
        {"type": "WorldCanvasFaceCamera"},
    ], children=[node("Badge", comps=[stretch(), {"type": "Image", "color": "#2b2160d0", "cornerRadius": 30}], children=[
        node("Value", comps=[text("0", 46, "#ffffff", None)])])])
    return node("Enemy", comps=[
        {"type": "Enemy", "EnemyPresetType": kind, "_strengthChange": change, "_enemyHolder": asset("Enemies"),
         "_trigger": comp("Enemy/FightVolume:EventTriggerCollider"), "_playerStrength": asset("PlayerStrength"),
         "_missingPoints": asset("MissingPoints"), "_coin": asset("Coins"), "_anim": comp("Enemy/Model:CharacterAnimationControls"),
         "_ragdoll": comp("Enemy/Model:RagdollEnabler"), "_rb": comp(paths["Hips"] + ":RigidBody"), "_throw": asset("ThrowImpulse"),
         "_playerPunch": asset("PlayerPunch"), "_enemyHit": asset("EnemyHit"), "_playerFail": asset("Fail")},
        {"type": "EnemyMuscleManager", "_mesh": comp("Enemy/Model/Body:SkinnedMeshRenderer"), "_scaled": objref("Enemy/Model"),
         "_maxMuscle": asset("MaxMuscle"), "_minScale": asset("EnemyMinScale"), "_maxScale": asset("EnemyMaxScale"),
         "_enemy": comp("Enemy:Enemy")},
        # A player who fails is cheered; an enemy already down has its animator off and ignores it.
        {"type": "ChannelListener", "_listened": asset("Fail"),
         "OnTrigger": [call(comp("Enemy/Model:Animator"), "SetTrigger", "Victory")]},
    ], children=[
        # The fight starts so that the punch lands just short of the chest: the body is thrown at the
        # impact and is gone before the glove arrives.
        node("FightVolume", pos=[0, 1.1, -2.5], layer="Volume", comps=[
            {"type": "BoxCollider", "isTrigger": True, "size": [1.5, 2.2, 0.8]},
            {"type": "EventTriggerCollider", "_observedLayers": asset("PlayerLayer")}]),
        # Fixed well before the fight, so the label shows in time to steer round a strong one.
        trigger_volume("StrengthVolume", [0, 1.5, -15], [30, 4, 1], [call(comp("Enemy:Enemy"), "SetStrength")]),
        label, model,
    ])


def player_node():
    glove_extras = {}
    for s in ("L", "R"):
        glove_extras["Glove" + s] = {
            "children": [node("Fire", active=False, comps=[{
                "type": "ParticleEmitter", "emissionRate": 20, "lifetime": 0.45, "startSpeed": 1.6, "spread": 40,
                "startSize": 0.32, "endSize": 0.05, "colorOverLife": ["#fff6c0", "#ffb13b", "#ff3d2e00"], "gravity": -1.5,
                "maxParticles": 64, "material": asset("GloveFire")}])],
        }
    # Only the punching hand (the run's punch is a right straight) registers hits: one collider and
    # one set of enemies already hit. Its layer keeps it off enemy bodies (see the layers above).
    glove_extras["GloveR"]["layer"] = "Fist"
    glove_extras["GloveR"]["components"] = [{"type": "SphereCollider", "radius": 0.15},
                                            {"type": "HtCollider", "_enemyHit": asset("EnemyHit")}]
    bones, paths = skeleton("Player/Model", bone_extras=glove_extras)
    model = node("Model", comps=[
        {"type": "Animator", "controller": asset("PlayerAnimator")},
        {"type": "PlayerAnimController", "_animator": comp("Player/Model:Animator"), "_punchAnimTrigger": "Punch",
         "_strength": asset("PlayerStrength"), "_stumble": "Stumble", "_finishPunch": "FinishPunch",
         "_punchTrigger": asset("PlayerPunch"), "_enemyHit": asset("EnemyHit"), "_failTrigger": asset("Fail"),
         "_startTrigger": asset("RunStart"), "_finishPunchTrigger": asset("FinishingPunch")},
        {"type": "StepManager"},
        # The finishing uppercut, by its clip's events: the wind-up's swish (second), the strength
        # label fading so the blow is seen clear (third), the impact (first) ending the run, which
        # launches the champion, felt as a thump (fourth), and the HUD going once the champion
        # flies (fifth).
        {"type": "ExtendedAnimationEvent", "_trigger1": [call(asset("RunEnd"), "Invoke")],
         "_trigger2": [call(asset("WindUpSound"), "Play")],
         "_trigger3": [call(comp("Player/StrengthLabel:UIItemHider"), "Hide")],
         "_trigger4": [call(comp("Haptics:HapticFeedback"), "Medium")],
         "_trigger5": [call(comp("HUD/Level:UIItemHider"), "Hide"), call(comp("HUD/Progress:UIItemHider"), "Hide")]},
        {"type": "ImpulseSource", "amplitude": 0.6, "frequency": 14, "duration": 0.35},
        {"type": "BlobShadow", "radius": 0.5, "opacity": 0.4, "groundHeight": 0.0},
    ], children=[body_mesh("PlayerSkin")] + bones)
    fires = []
    for s in ("L", "R"):
        fires.append({"type": "GloveFireManager", "_particles": comp(paths["Glove" + s] + "/Fire:ParticleEmitter"),
                      "_force": asset("PunchForce"), "_maxForce": asset("MaxForce"), "_treshold": 6,
                      "_minScale": 0.5, "_maxScale": 1.3, "_minEmission": 12, "_maxEmission": 60})
    label = node("StrengthLabel", pos=[0, 2.45, 0], comps=[
        {"type": "Canvas", "mode": "WorldSpace", "size": [160, 70], "worldScale": 0.01},
        {"type": "StrengthTextUpdater", "_text": comp("Player/StrengthLabel/Value:Text"), "_strength": asset("PlayerStrength")},
        {"type": "WorldCanvasFaceCamera"},
        {"type": "UiGroup", "alpha": 1}, {"type": "UIItemHider", "_duration": 0.2},
    ], children=[node("Value", comps=[text("10", 56, "#ffffff", "#1a4fa0", 6)])])
    return node("Player", pos=[0, 0, -6], layer="Player", comps=[
        {"type": "CharacterMover", "height": 1.8, "radius": 0.35, "center": [0, 0.9, 0], "stepOffset": 0.3, "skinWidth": 0.03},
        {"type": "PlayerController", "_inputs": asset("InputReader"), "_speed": asset("RunSpeed"), "_lerp": asset("SteerLerp"),
         "_target": objref("SteerTarget"), "_minX": -3, "_maxX": 3, "_start": asset("RunStart"), "_fail": asset("Fail"),
         "_phaseTwo": asset("SecondPhase"), "_endPunch": asset("FinishingPunch")},
        {"type": "FailDetector", "_fail": asset("Fail"), "_started": asset("RunStart"), "_strength": asset("PlayerStrength"),
         "_controller": comp("Player:CharacterMover"), "_coyoteTime": 0.5},
        {"type": "HitForceManager", "_strength": asset("PlayerStrength"), "_force": asset("PunchForce"), "_maxForce": asset("MaxForce"),
         "_forceAdd": asset("ForceAdd"), "_hit": asset("EnemyHit"), "_secondPhase": asset("SecondPhase"), "_fail": asset("Fail"),
         "_end": asset("RunEnd")},
        {"type": "ProgressionUpdater", "_levelLength": asset("LevelLength"), "_progression": asset("Progress"),
         "_gameStart": asset("RunStart"), "_gameEnd": asset("RunEnd"), "_gameFail": asset("Fail")},
        {"type": "PlayerBodyManager", "_mesh": comp("Player/Model/Body:SkinnedMeshRenderer"), "_scaled": objref("Player/Model"),
         "_strength": asset("PlayerStrength"), "_maxMuscle": asset("MaxMuscle"), "_minScale": asset("PlayerMinScale"),
         "_maxScale": asset("PlayerMaxScale"), "_start": asset("RunStart")},
    ] + fires + [
        # The camera follows this character; the first frame hands it the targets and shapes the body
        # for the strength it starts with.
        {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [
            call(asset("CameraFollow"), "Value", objref("Player")),
            call(asset("CameraLook"), "Value", objref("Player/LookAt")),
            call(comp("CameraRig:SetVirtualCamFromSO"), "Set"),
            call(comp("Player:PlayerBodyManager"), "SetBody")]},
    ], children=[model, label, node("LookAt", pos=[0, 1.2, 5])])


def champion_node(prefix):
    bones, paths = skeleton(prefix + "/Champion", ragdoll_layer="Champ")
    bones[0].setdefault("components", []).append({"type": "BlobShadow", "radius": 0.6, "opacity": 0.35, "groundHeight": 0.0})
    me = prefix + "/Champion"
    return node("Champion", pos=[0, 0, 17.1], rot=[0, 180, 0], scale=1.35, comps=[
        {"type": "Animator", "controller": asset("ChampAnimator")},
        {"type": "CharacterAnimationControls", "_animator": comp(me + ":Animator")},
        {"type": "RagdollEnabler"},
        {"type": "Champ", "_strength": asset("PlayerStrength"), "_force": asset("PunchForce"), "_maxVelocity": asset("ChampMaxVelocity")},
        # The opponent of the finisher, as the right glove's hit collider sees it: the uppercut's
        # touch of the hit box registers one landed hit (a coin, more force for the launch, the
        # gloves' fire). It never fights (its relay has no volume) and planning never sees it (a
        # registry of its own). The knock-out itself is the finisher's, on the run-end raise
        # below, so its animation and ragdoll switches are stand-ins on the hit box that hold
        # nothing, and it is thrown by nothing.
        {"type": "EventTriggerCollider", "_observedLayers": asset("PlayerLayer")},
        {"type": "Enemy", "EnemyPresetType": "Random", "_strengthChange": 0, "_enemyHolder": asset("Champions"),
         "_trigger": comp(me + ":EventTriggerCollider"), "_playerStrength": asset("PlayerStrength"),
         "_missingPoints": asset("MissingPoints"), "_coin": asset("Coins"), "_anim": comp(me + "/HitBox:CharacterAnimationControls"),
         "_ragdoll": comp(me + "/HitBox:RagdollEnabler"), "_rb": comp(me + ":RigidBody"), "_throw": asset("NoThrow"),
         "_playerPunch": asset("PlayerPunch"), "_enemyHit": asset("EnemyHit"), "_playerFail": asset("Fail")},
        # The body the glove's hit pushes: weightless and upright, so it stands still until then,
        # heavy, so the push is a nudge. Its shape is the hit box alone: every bone has its own body.
        {"type": "RigidBody", "mass": 400, "useGravity": False, "freezeRotation": True, "drag": 4},
        # The uppercut ends in front of the champion's face (the champion turned to the player, so
        # its +z is the track's -z), higher than a running glove ever swings.
        {"type": "BoxCollider", "size": [0.74, 1.0, 0.48], "center": [0, 1.8, 0.61]},
        # The uppercut has landed: the ragdoll takes over, flies, and the camera goes with it.
        {"type": "ChannelListener", "_listened": asset("RunEnd"), "OnTrigger": [
            call(comp(me + ":CharacterAnimationControls"), "Disable"),
            call(comp(me + ":RagdollEnabler"), "Enable"),
            call(comp(me + ":Champ"), "Throw"),
            call(asset("LaunchSound"), "Play"),
            call(asset("CameraFollow"), "Value", objref(paths["Hips"])),
            call(asset("CameraLook"), "Value", objref(paths["Hips"])),
            call(asset("ChampionLaunched"), "Invoke")]},
    ], children=[body_mesh("ChampSkin")] + bones + [
        node("HitBox", comps=[{"type": "CharacterAnimationControls"}, {"type": "RagdollEnabler"}])], layer="Target")


PLATE_SIZE = 10.0
PLATE_STEP = 0.5


def plate_template(end):
    h = 0.5
    comps = [{"type": "Multiplier", "_text": comp("Plate/Label/Value:Text"), "_champLayer": asset("ChampLayer"),
              "_endGameTrigger": asset("EndOfGame"), "_gameMultiplier": asset("GameMultiplier")},
             # A plate thuds at each new touch of the flying champion, whichever part of it lands first;
             # lying on it stays quiet.
             {"type": "HitRegister", "_observedLayers": asset("ChampLayer"), "OnTrigger": [call(asset("ThudSound"), "Play")]}]
    children = [node("Top", pos=[0, -h / 2, 0], comps=[mr(box([7.5, h, PLATE_SIZE - 0.3]), "PlateEnd" if end else "Plate")]),
                node("Rim", pos=[0, -h / 2 - 0.02, 0], comps=[mr(box([7.8, h - 0.1, PLATE_SIZE]), "PlateRim")]),
                node("Label", pos=[0, 0.6, 0], comps=[{"type": "Canvas", "mode": "WorldSpace", "size": [260, 110], "worldScale": 0.015}],
                     children=[node("Value", comps=[text("x1", 90, "#ffffff", "#b35a00", 8)])])]
    if end:
        # The last plate is a wall as well, so a champion thrown past the row still lands on it.
        comps.append({"type": "BoxCollider", "size": [7.8, 40, PLATE_SIZE], "center": [0, 20 - h, 0]})
        children.append(node("Wall", pos=[0, 6, PLATE_SIZE / 2 - 0.4], comps=[mr(box([7.8, 12, 0.8]), "PlateEnd")]))
    else:
        comps.append({"type": "BoxCollider", "size": [7.8, h, PLATE_SIZE], "center": [0, -h / 2, 0]})
    return node("Plate", pos=[0, 0, PLATE_SIZE / 2], layer="Plate", comps=comps, children=children)


def end_piece():
    me = "EndPiece"
    arch = node("Arch", pos=[0, 0, 1.5], children=[
        node("PostL", pos=[-4.1, 2.2, 0], comps=[{"type": "StaticOnCreate"}, mr(box([0.5, 4.4, 0.5]), "ArchPost")]),
        node("PostR", pos=[4.1, 2.2, 0], comps=[{"type": "StaticOnCreate"}, mr(box([0.5, 4.4, 0.5]), "ArchPost")]),
        node("Banner", pos=[0, 4.6, 0], comps=[{"type": "StaticOnCreate"}, mr(box([8.7, 0.9, 0.3]), "ArchBanner")]),
        node("Caption", pos=[0, 4.6, -0.2], comps=[{"type": "Canvas", "mode": "WorldSpace", "size": [400, 80], "worldScale": 0.02}],
             children=[node("Value", comps=[text("FINISH", 64, "#ffffff", "#9b1650", 6)])]),
    ])
    children = [
        # 0: the floor up to the row
        floor("Floor", 0, 0, 20, 7.5, "TrackLilac"),
        # 1: the finisher phase: the character runs to the middle and the force stops draining
        trigger_volume("SecondPhaseVolume", [0, 1.5, 1.0], [9, 3, 1], [call(asset("SecondPhase"), "Invoke")]),
        # 2: the finishing punch, a step in front of the champion
        # The side camera of the finisher looks at the champion, so it is named before the raise.
        trigger_volume("FinishVolume", [0, 1.5, 15.9], [9, 3, 0.6], [
            call(asset("CameraLook"), "Value", objref(me + "/Champion/Hips")),
            call(asset("FinishingPunch"), "Invoke")]),
        # 3: the champion
        champion_node(me),
        # 4: the multiplier row's parent; the plates start right behind the champion
        node("Multipliers", pos=[0, 0, 20]),
        arch,
        node("ChampTitle", pos=[0, 3.5, 17.1], comps=[{"type": "Canvas", "mode": "WorldSpace", "size": [300, 70], "worldScale": 0.012},
                                                      {"type": "WorldCanvasFaceCamera"}],
             children=[node("Value", comps=[text("CHAMPION", 50, "#ffd84a", "#7a3d00", 4)])]),
        node("Podium", pos=[0, 0.05, 17.1], comps=[{"type": "StaticOnCreate"}, mr({"primitive": "cylinder", "radius": 1.1, "height": 0.1, "segments": 24}, "PlateEnd")]),
        node("TrophyStand", pos=[-2.7, 0.5, 18.6], comps=[{"type": "StaticOnCreate"}, mr(box([0.8, 1.0, 0.8]), "TrophyStand")]),
        trophy(me),
    ]
    return node(me, children=children)


def trophy(prefix):
    """The prize beside the podium: it spins while the level runs, and at the finishing punch it
    hops, wobbles and swells along its curves, then stands where it stood."""
    me = prefix + "/Trophy"
    gold = "Trophy"
    cup = node("Cup", comps=[{"type": "AutoRotator", "_rotateSpeed": 90}], children=[
        node("Base", pos=[0, 0.05, 0], comps=[mr({"primitive": "cylinder", "radius": 0.22, "height": 0.1, "segments": 16}, gold)]),
        node("Stem", pos=[0, 0.22, 0], comps=[mr({"primitive": "cylinder", "radius": 0.06, "height": 0.26, "segments": 10}, gold)]),
        node("Bowl", pos=[0, 0.55, 0], comps=[mr({"primitive": "cylinder", "radius": 0.3, "height": 0.42, "segments": 18}, gold)]),
        node("HandleL", pos=[-0.36, 0.58, 0], comps=[mr(box([0.1, 0.26, 0.08]), gold)]),
        node("HandleR", pos=[0.36, 0.58, 0], comps=[mr(box([0.1, 0.26, 0.08]), gold)]),
        node("Star", pos=[0, 0.9, 0], comps=[mr({"primitive": "sphere", "radius": 0.11, "segments": 10}, gold)]),
    ])
    return node("Trophy", pos=[-2.7, 1.0, 18.6], comps=[
        {"type": "AnimCurvePlayer", "_animDuration": 1.2, "_keepEndTransform": False,
         "_doPositionAnim": True, "_positionAnim": asset("TrophyHop"), "_additivePosition": True,
         "_doRotationAnim": True, "_rotationAnim": asset("TrophyWobble"), "_additiveRotation": True,
         "_doScaleAnim": True, "_scaleAnim": asset("TrophySwell"), "_additiveScale": True},
        {"type": "ChannelListener", "_listened": asset("FinishingPunch"), "OnTrigger": [call(comp(me + ":AnimCurvePlayer"), "Play")]},
    ], children=[cup])


def cloud_template(i):
    rng = [(0, 0, 0, 1.0), (1.1, -0.2, 0.1, 0.75), (-1.1, -0.25, -0.1, 0.7), (0.4, 0.35, -0.3, 0.6)]
    puffs = []
    for k, (x, y, z, s) in enumerate(rng[: 3 + (i % 2)]):
        sc = 3.2 * s * (1 + 0.15 * i)
        puffs.append(node("Puff%d" % k, pos=[x * 2.2 * (1 + 0.1 * i), y * 2, z * 2], scale=[sc, sc * 0.72, sc * 0.8],
                          comps=[mr({"primitive": "sphere", "radius": 0.5, "segments": 10}, "Cloud")]))
    return node("Cloud", comps=[{"type": "StaticOnCreate"}], children=puffs)


# ------------------------------------------------------------------------------------------------
# Set pieces. Each is laid out along its own z from 0 to its length; the builder places it.

def gate(v, x, z, narrow=False, name=None):
    return {"template": gate_name(v, narrow), "name": name or ("Gate%+d@%d" % (v, z)), "position": r3([x, 0, z])}


def enemy(kind, x, z, name):
    return {"template": kind, "name": name, "position": r3([x, 0, z])}


def throw_volume(x, z, width, name):
    """Just before a fight: which way the enemy standing here flies when it is knocked out."""
    ch = "ThrowStraight" if abs(x) < 0.5 else ("ThrowLeft" if x < 0 else "ThrowRight")
    return trigger_volume(name, [x, 1.5, z - 3.2], [width, 3, 0.6], [call(asset(ch), "Invoke")])


class Piece:
    def __init__(self, name, length, lo, hi, colour):
        self.name, self.length, self.lo, self.hi, self.colour = name, length, lo, hi, colour
        self.children = []
        self.n = 0

    def floor(self, z0, z1, x=0, width=7.5, colour=None):
        self.children.append(floor("Floor%d" % len(self.children), x, z0, z1, width, colour or self.colour))

    def add(self, n):
        self.children.append(n)

    def enemy(self, kind, x, z, lane=2.6):
        self.n += 1
        name = "Enemy%d" % self.n
        self.children.append(enemy(kind, x, z, name))
        self.children.append(throw_volume(x, z, lane, "Throw%d" % self.n))

    def doc(self):
        # Named for the piece, so a dump of a built track reads as the pieces it was laid from.
        return node("".join(w.capitalize() for w in self.name.split("_")), children=self.children)


def pieces():
    ps = []

    p = Piece("gates_open", 40, 1, -1, "TrackPink")
    p.floor(0, 40)
    p.add(gate(10, -1.7, 12)), p.add(gate(-5, 1.7, 12))
    p.add(gate(-10, -1.7, 30)), p.add(gate(15, 1.7, 30))
    p.enemy("enemy", -2.3, 38, lane=2.0)
    ps.append(p)

    p = Piece("gates_triple", 40, 3, -1, "TrackYellow")
    p.floor(0, 40)
    for x, v in zip((-2.5, 0, 2.5), (5, -10, 15)):
        p.add(gate(v, x, 12, narrow=True))
    for x, v in zip((-2.5, 0, 2.5), (20, -15, 5)):
        p.add(gate(v, x, 32, narrow=True))
    p.enemy("enemy", 2.3, 26, lane=2.0)
    ps.append(p)

    p = Piece("gauntlet_easy", 44, 2, 10, "TrackMint")
    p.floor(0, 44)
    p.add(gate(10, -1.7, 4)), p.add(gate(5, 1.7, 4))
    p.enemy("enemy", -1.9, 22)
    p.enemy("enemy", 1.9, 40)
    ps.append(p)

    p = Piece("gauntlet", 50, 5, -1, "TrackBlue")
    p.floor(0, 50)
    p.enemy("enemy", -2.2, 18)
    p.enemy("enemy", 2.2, 31)
    p.enemy("enemy", 0, 46)
    ps.append(p)

    p = Piece("bridge_narrow", 44, 4, -1, "TrackPeach")
    p.floor(0, 8)
    p.floor(8, 36, width=2.2, colour="TrackYellow")
    p.floor(36, 44)
    p.add(gate(10, 0, 13, narrow=True))
    p.enemy("enemy_giver", 0, 28, lane=2.2)
    ps.append(p)

    p = Piece("bridge_zigzag", 48, 7, -1, "TrackLilac")
    p.floor(0, 7)
    p.floor(6, 22, x=-1.5, width=3.2, colour="TrackMint")
    p.floor(17, 33, x=1.5, width=3.2, colour="TrackPink")
    p.floor(28, 44, x=-1.5, width=3.2, colour="TrackMint")
    p.floor(43, 48)
    p.add(gate(10, 1.5, 26, narrow=True))
    p.add(gate(15, -1.5, 38, narrow=True))
    p.enemy("enemy_giver", -1.5, 18, lane=2.4)
    ps.append(p)

    p = Piece("enemy_pair", 40, 3, -1, "TrackPink")
    p.floor(0, 40)
    p.enemy("enemy", -2.3, 24, lane=2.0)
    p.enemy("enemy", 2.3, 24, lane=2.0)
    p.add(gate(5, 0, 36, narrow=True))
    ps.append(p)

    p = Piece("split_lanes", 46, 6, -1, "TrackBlue")
    p.floor(0, 7)
    p.floor(6, 40, x=-2.3, width=2.6, colour="TrackPeach")
    p.floor(6, 40, x=2.3, width=2.6, colour="TrackPeach")
    p.floor(39, 46)
    p.add(gate(15, -2.3, 14, narrow=True))
    p.add(gate(-10, -2.3, 30, narrow=True))
    p.enemy("enemy_giver", 2.3, 30, lane=2.4)
    ps.append(p)

    p = Piece("brute_wall", 40, 9, -1, "TrackMint")
    p.floor(0, 40)
    p.add(gate(20, -2.2, 6, narrow=True)), p.add(gate(-10, 2.2, 6, narrow=True))
    p.enemy("enemy_brute", 0, 26, lane=2.0)
    ps.append(p)

    p = Piece("mixed_run", 44, 2, -1, "TrackYellow")
    p.floor(0, 44)
    p.add(gate(10, -1.7, 6)), p.add(gate(-5, 1.7, 6))
    p.enemy("enemy", 0, 28, lane=2.0)
    p.add(gate(5, -1.7, 40)), p.add(gate(-10, 1.7, 40))
    ps.append(p)

    p = Piece("gate_slalom", 48, 8, -1, "TrackPeach")
    p.floor(0, 48)
    p.add(gate(10, -2.5, 8, narrow=True)), p.add(gate(-15, 2.5, 8, narrow=True))
    p.add(gate(-15, -2.5, 20, narrow=True)), p.add(gate(20, 2.5, 20, narrow=True))
    p.enemy("enemy_giver", 0, 40, lane=2.0)
    ps.append(p)
    return ps


def premade_levels():
    levels = []
    # Level 1: gates, then two fights that are always won.
    p = Piece("level_1", 100, 1, 1, "TrackPink")
    p.floor(0, 34, colour="TrackPink")
    p.floor(34, 67, colour="TrackMint")
    p.floor(67, 100, colour="TrackYellow")
    p.add(gate(10, -1.7, 12)), p.add(gate(-5, 1.7, 12))
    p.enemy("enemy_giver", 0, 42, lane=2.0)
    p.add(gate(-10, -1.7, 58)), p.add(gate(15, 1.7, 58))
    p.enemy("enemy_giver", 0, 90, lane=2.0)
    levels.append((1, p))

    # Level 2: a choice of fights, then a bridge.
    p = Piece("level_2", 140, 2, 2, "TrackBlue")
    p.floor(0, 48, colour="TrackBlue")
    p.floor(48, 76, width=2.6, colour="TrackPeach")
    p.floor(76, 140, colour="TrackLilac")
    p.add(gate(10, -1.7, 10)), p.add(gate(-10, 1.7, 10))
    p.enemy("enemy", -2.3, 36, lane=2.0)
    p.enemy("enemy_giver", 2.3, 36, lane=2.0)
    p.add(gate(10, 0, 62, narrow=True))
    p.enemy("enemy_giver", 0, 104, lane=2.0)
    p.add(gate(15, -1.7, 116)), p.add(gate(-15, 1.7, 116))
    p.enemy("enemy", 2.3, 132, lane=2.0)
    levels.append((2, p))
    return levels


def levels_data(ps, premade):
    out("assets/level/Levels.json", {
        "type": "LevelsDataSO",
        "PremadeLevels": [{"Level": lv, "LevelTemplate": {"template": p.name}, "ZEnd": p.length} for lv, p in premade],
        "SetPieces": [asset(piece_asset(p.name)) for p in ps]})
    for p in ps:
        out("assets/level/%s.json" % piece_asset(p.name),
            {"type": "SetPieceSO", "Template": {"template": p.name}, "ZScale": p.length, "MinLevel": p.lo, "MaxLevel": p.hi})


def piece_asset(name):
    return "Piece" + "".join(w.capitalize() for w in name.split("_"))


def templates():
    for v in GATE_VALUES:
        out("templates/%s.json" % gate_name(v), gate_template(v, False))
        out("templates/%s.json" % gate_name(v, True), gate_template(v, True))
    for k in ENEMY_KINDS:
        out("templates/%s.json" % k, enemy_template(k))
    out("templates/end_piece.json", end_piece())
    out("templates/multiplier_plate.json", plate_template(False))
    out("templates/multiplier_end.json", plate_template(True))
    for i in range(3):
        out("templates/cloud_%d.json" % (i + 1), cloud_template(i))
    ps = pieces()
    premade = premade_levels()
    for p in ps:
        out("templates/%s.json" % p.name, p.doc())
    for _, p in premade:
        out("templates/%s.json" % p.name, p.doc())
    levels_data(ps, premade)


# ------------------------------------------------------------------------------------------------
# Scenes.

def boot_scene():
    loading = node("LoadingScreen", comps=[screen_canvas(100)], children=[
        node("Backdrop", comps=[stretch(), {"type": "Image", "color": "#8fd0ff"}]),
        node("Band", comps=[centred([0, 60], [2000, 330]), {"type": "Image", "color": "#ffffff30"}]),
        node("Title", comps=[centred([0, 110], [460, 130]), text("BRAWN DASH", 72, "#ffffff", "#2b2160", 8, fit=True)]),
        node("Tagline", comps=[centred([0, 20], [520, 50]), text("run  \u2022  grow  \u2022  punch", 30, "#2b2160", None, shadow=False)]),
        node("Loading", comps=[centred([0, -260], [520, 60]), text("Loading\u2026", 36, "#2b2160", None, shadow=False)]),
    ])
    sound = node("Sound", comps=[{"type": "SoundManager", "_source": comp("Sound/Hits:AudioChannel"),
                                  "_channels": [comp("Sound/Hits:AudioChannel"), comp("Sound/Steps:AudioChannel"),
                                                comp("Sound/Effects:AudioChannel")],
                                  "_clips": [{"Name": n, "Clip": n} for n in
                                             ("hit", "step", "coin", "click", "fail", "win", "punch_heavy", "whoosh")]}],
                 children=[node("Hits", comps=[{"type": "AudioChannel", "index": 0}]),
                           node("Steps", comps=[{"type": "AudioChannel", "index": 1, "volume": 0.5}]),
                           node("Effects", comps=[{"type": "AudioChannel", "index": 2}])])
    doc = {"objects": [
        # The one real camera: the loading screen's, and the level's virtual camera drives it.
        node("Main Camera", tag="MainCamera", pos=[0, 4, -10], rot=[12, 0, 0],
             comps=[{"type": "Camera", "fieldOfView": 58, "farClip": 600, "clearColor": [0.56, 0.82, 1.0, 1.0]}]),
        node("GameMaster", comps=[{"type": "GameMaster", "_currentLevel": asset("CurrentLevel"), "_save": asset("Save"),
                                   "_setLevel": asset("SetLevel"), "_levelGenerated": asset("LevelGenerated"),
                                   "_restartLevel": asset("RestartLevel"), "_nextLevel": asset("NextLevel"),
                                   "_loadingScreen": objref("LoadingScreen")}]),
        sound,
        on_reference(loading),
    ]}
    out("scenes/boot.json", doc)


def button(name, pos, size, label, colour, on_click):
    return node(name, comps=[centred(pos, size, (0.5, 0)), {"type": "Image", "color": colour, "cornerRadius": size[1] / 2},
                             {"type": "Button", "onClick": on_click + [call(comp("Haptics:HapticFeedback"), "Light")]}],
                children=[node("Label", comps=[text(label, 46, "#ffffff", None, shadow=True)])])


def level_scene():
    objects = []
    # Every attempt starts from the same state, whatever the last one left in the shared assets.
    objects.append(node("LevelStart", comps=[
        {"type": "EventTriggerer", "_triggerType": "OnCreate", "_trigger": [
            # A strength failure silences the fail channel; a new attempt must be able to fail again.
            call(asset("Fail"), "Silent", False),
            call(asset("PlayerStrength"), "SetTo", asset("StartStrength")),
            call(asset("Progress"), "Value", 0)]},
        # A high plate of the last level must not multiply this level's score.
        {"type": "ChannelListener", "_listened": asset("LevelGenerated"),
         "OnTrigger": [call(asset("GameMultiplier"), "Value", 1)]},
    ]))
    objects.append(node("Sun", rot=[48, -35, 0], comps=[{"type": "DirectionalLight", "intensity": 0.85, "color": "#fff6ea",
                                                          "ambient": [0.46, 0.47, 0.58]}]))
    objects.append(node("StartPad", children=[floor("Floor", 0, -16, 0, 7.5, "StartPad")]))
    objects.append(node("Track", comps=[{
        "type": "LevelCreator", "_currentLevel": asset("CurrentLevel"), "_levelsData": asset("Levels"),
        "_endPieceTemplate": {"template": "end_piece"}, "_startOffset": 0,
        "_generateLevel": asset("SetLevel"), "_levelGenerated": asset("LevelGenerated"),
        "_multiplierTemplate": {"template": "multiplier_plate"}, "_multiplierEndTemplate": {"template": "multiplier_end"},
        "_multiplierSize": PLATE_SIZE, "_multiplierMax": 10, "_multiplierStep": PLATE_STEP,
        "_enemyHolder": asset("Enemies"), "_minEnemyCount": asset("MinEnemyCount"), "_baseMaxLevel": asset("BaseMaxLevel"),
        "_maxLevelStep": asset("MaxLevelStep"), "_beatablePercent": asset("BeatablePercent"),
        "_minLength": asset("MinLength"), "_maxLength": asset("MaxLength"), "_lengthStep": asset("LengthStep"),
        "_currentLength": asset("LevelLength")}]))
    objects.append(node("SteerTarget"))
    objects.append(player_node())
    objects.append(node("CameraRig", pos=[0, 5.6, -14], comps=[
        {"type": "VirtualCamera", "followOffset": [0, 5.6, -8.2], "damping": [0.25, 0.35, 0.12], "aimDamping": 0.08,
         "fieldOfView": 58, "priority": 20},
        {"type": "SetVirtualCamFromSO", "_follow": asset("CameraFollow"), "_look": asset("CameraLook")},
        {"type": "LockCameraX", "_xPos": 0},
        {"type": "ImpulseListener", "gain": 1},
        {"type": "ChannelListener", "_listened": asset("ChampionLaunched"), "OnTrigger": [call(comp("CameraRig:SetVirtualCamFromSO"), "Set")]},
    ], children=[
        # The backdrop hangs in front of the camera, far away, so it is always behind everything.
        node("Sky", pos=[0, 0, 420], scale=[900, 700, 1], comps=[
            mr("quad", "SkyNoon"),
            {"type": "RandomGradient", "_setLevel": asset("SetLevel"), "_mesh": comp("CameraRig/Sky:MeshRenderer"),
             "_gradients": [asset(k) for k in SKIES]}]),
        node("Confetti", pos=[0, -1, 9], rot=[-20, 0, 0], comps=[{
            "type": "ParticleEmitter", "playOnAwake": False, "emissionRate": 0, "burstCount": 90, "lifetime": 2.0,
            "startSpeed": 10, "spread": 55, "startSize": 0.14, "endSize": 0.1, "gravity": 0.9, "maxParticles": 120,
            "colorOverLife": ["#ff5a8a", "#ffd84a", "#4fc3ff"], "material": asset("Confetti")}]),
    ]))
    # The finisher seen from the side: both fighters in view. Live from the finishing punch until
    # the champion is launched, when the rig behind takes over and follows the flight.
    objects.append(node("FinishCam", active=False, pos=[3.4, 2.4, 0], comps=[
        {"type": "VirtualCamera", "followOffset": [5.8, 2.9, -6.2], "damping": [0.5, 0.5, 0.5], "aimDamping": 0.1,
         "fieldOfView": 50, "priority": 30},
        {"type": "SetVirtualCamFromSO", "_follow": asset("CameraFollow"), "_look": asset("CameraLook")}]))
    objects.append(node("Cameras", comps=[
        {"type": "ChannelListener", "_listened": asset("FinishingPunch"), "OnTrigger": [
            call(objref("FinishCam"), "SetActive", True), call(comp("FinishCam:SetVirtualCamFromSO"), "Set")]},
        {"type": "ChannelListener", "_listened": asset("ChampionLaunched"), "OnTrigger": [
            call(objref("FinishCam"), "SetActive", False)]},
        {"type": "ChannelListener", "_listened": asset("EndOfGame"), "OnTrigger": [
            call(comp("CameraRig/Confetti:ParticleEmitter"), "Play")]},
    ]))
    objects.append(node("Clouds", comps=[
        {"type": "CloudSpawner", "_templates": [{"template": "cloud_%d" % (i + 1)} for i in range(3)], "_zones": [
            {"Count": 16, "Corner1": [-55, 3, -20], "Corner2": [-12, 22, 640], "MinSeperation": 14, "MaxSeperation": -1},
            {"Count": 16, "Corner1": [12, 3, -20], "Corner2": [55, 22, 640], "MinSeperation": 14, "MaxSeperation": -1},
            {"Count": 10, "Corner1": [-40, -30, 0], "Corner2": [40, -14, 640], "MinSeperation": 18, "MaxSeperation": -1}]},
        {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [call(comp("Clouds:CloudSpawner"), "Spawn")]},
    ]))
    throws = node("EnemyThrow", comps=[
        {"type": "SetEnemyThrow", "_throw": asset("ThrowImpulse"), "_firstValue": THROWS[0], "_secondValue": THROWS[1],
         "_thirdValue": THROWS[2]},
        {"type": "EventTriggerer", "_triggerType": "OnActivate", "_trigger": [call(comp("EnemyThrow:SetEnemyThrow"), "SetFirstThrow")]},
        {"type": "ChannelListener", "_listened": asset("ThrowStraight"), "OnTrigger": [call(comp("EnemyThrow:SetEnemyThrow"), "SetFirstThrow")]},
        {"type": "ChannelListener", "_listened": asset("ThrowLeft"), "OnTrigger": [call(comp("EnemyThrow:SetEnemyThrow"), "SetSecondThrow")]},
        {"type": "ChannelListener", "_listened": asset("ThrowRight"), "OnTrigger": [call(comp("EnemyThrow:SetEnemyThrow"), "SetThirdThrow")]},
    ])
    objects.append(throws)
    # What the player feels: a thump for the punch, a tick for the coin it pays, a buzz for a
    # failure and a long pulse when the champion lands.
    objects.append(node("Haptics", comps=[
        {"type": "HapticFeedback"},
        {"type": "ChannelListener", "_listenedEnemy": asset("PlayerPunch"), "OnTrigger": [call(comp("Haptics:HapticFeedback"), "Medium")]},
        {"type": "ChannelListener", "_listenedEnemy": asset("EnemyHit"), "OnTrigger": [call(comp("Haptics:HapticFeedback"), "Light")]},
        {"type": "ChannelListener", "_listened": asset("Fail"), "OnTrigger": [call(comp("Haptics:HapticFeedback"), "Medium")]},
        {"type": "ChannelListener", "_listened": asset("EndOfGame"), "OnTrigger": [call(comp("Haptics:HapticFeedback"), "Success")]},
    ]))
    objects += [on_reference(o) for o in ui()]
    # The settings are laid out in reference pixels already.
    objects.append(settings_ui())
    out("scenes/level.json", {"objects": objects})


def ui():
    hud = node("HUD", comps=[screen_canvas(1),
                             {"type": "CoinUpdater", "_coin": asset("Coins"),
                              "_floaters": [comp("HUD/Floaters/Floater%d:Floater" % i) for i in range(4)]}], children=[
        node("Level", comps=[rect([0, 1], [0, 1], [0, 1], [28, -26], [260, 64]),
                             text("LEVEL 1", 38, "#ffffff", "#2b2160", 5, align="Left"),
                             {"type": "UiGroup", "alpha": 1}, {"type": "UIItemHider", "_duration": 0.3},
                             {"type": "TextValueUpdater", "_uiText": comp("HUD/Level:Text"), "_prefix": "LEVEL ", "_intValue": asset("CurrentLevel")}]),
        node("CoinPanel", comps=[rect([1, 1], [1, 1], [1, 1], [-24, -24], [190, 68]), {"type": "Image", "color": "#2b216070", "cornerRadius": 34}],
             children=[
                 node("Icon", comps=[rect([0, 0.5], [0, 0.5], [0.5, 0.5], [36, 0], [46, 46]), {"type": "Image", "color": "#ffcc2e", "cornerRadius": 23}]),
                 node("Coins", comps=[rect([0, 0], [1, 1], [0.5, 0.5], [28, 0], [-70, 0]), text("0", 42, "#ffffff", None, align="Center"),
                                      {"type": "TextValueUpdater", "_uiText": comp("HUD/CoinPanel/Coins:Text"), "_intValue": asset("Coins")}])]),
        node("Progress", comps=[rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -112], [380, 26]), {"type": "Image", "color": "#2b216055", "cornerRadius": 13},
                                {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0, "fillImage": comp("HUD/Progress/Fill:Image")},
                                {"type": "ProgressionDisplayer", "_progression": asset("Progress"), "_slider": comp("HUD/Progress:Slider")},
                                {"type": "UiGroup", "alpha": 1}, {"type": "UIItemHider", "_duration": 0.3,
                                                                  "OnEnd": [call(objref("HUD/Progress"), "SetActive", False)]}],
             children=[node("Fill", comps=[rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0]), {"type": "Image", "color": "#ffcc33", "cornerRadius": 13}])]),
        node("Floaters", comps=[stretch()], children=[
            node("Floater%d" % i, comps=[rect([0, 0], [0, 0], [0.5, 0.5], [270, 480], [220, 100]),
                                         text("+1", 64, "#ffd84a", "#7a4a00", 6), {"type": "UiGroup", "alpha": 0},
                                         {"type": "Floater", "_text": comp("HUD/Floaters/Floater%d:Text" % i),
                                          "_group": comp("HUD/Floaters/Floater%d:UiGroup" % i), "_setTrigger": asset("LevelGenerated")}])
            for i in range(4)]),
    ])
    start = node("StartScreen", comps=[screen_canvas(5)], children=[
        # The whole screen is the button: the first tap anywhere starts the run.
        node("Tap", comps=[stretch(), {"type": "Image", "color": "#00000000"}, {"type": "Button", "onClick": [
            call(asset("RunStart"), "Invoke"),
            call(comp("Haptics:HapticFeedback"), "Light"),
            call(comp("Player/Model:Animator"), "SetTrigger", "Start"),
            call(objref("StartScreen"), "SetActive", False),
            call(objref("Settings/Gear"), "SetActive", False)]}]),
        node("Title", comps=[centred([0, 230], [460, 90]), text("TAP TO START", 60, "#ffffff", "#2b2160", 7, fit=True)]),
        # The hints keep to the bottom, under the runner, however tall the screen.
        node("Hint", comps=[centred([0, 210], [520, 50], (0.5, 0)), text("drag to steer", 36, "#ffffff", "#2b2160", 5)]),
        node("Arrows", comps=[centred([0, 150], [520, 60], (0.5, 0)), text("\u2190   \u2192", 56, "#ffffff", "#2b2160", 5)]),
        node("Tip", comps=[centred([0, 80], [500, 44], (0.5, 0)), text("beat the weaker ones, dodge the rest", 26, "#ffffff", "#2b2160", 4, fit=True)]),
    ])
    fail = node("FailScreen", active=False, comps=[screen_canvas(10),
                                                     {"type": "UiGroup", "alpha": 0}, {"type": "UIItemDisplayer", "_duration": 0.35}], children=[
        node("Dim", comps=[stretch(), {"type": "Image", "color": "#3a1f7a90"}]),
        node("Card", comps=[centred([0, 110], [460, 300]), {"type": "Image", "color": "#fffaf2", "cornerRadius": 44}]),
        node("Title", comps=[centred([0, 160], [420, 110]), text("FAILED!", 84, "#ff5a5f", "#7a1a2a", 6, fit=True)]),
        node("Sub", comps=[centred([0, 70], [440, 50]), text("have another go", 34, "#5b4a7a", None)]),
        button("Retry", [0, 200], [300, 96], "RETRY", "#ff5a5f", [
            call(asset("ClickSound"), "Play"),
            call(comp("FailScreen/Retry:Button"), "SetInteractable", False),
            call(asset("RestartLevel"), "Invoke")]),
    ])
    win = node("WinScreen", active=False, comps=[screen_canvas(10),
                                                  {"type": "UiGroup", "alpha": 0}, {"type": "UIItemDisplayer", "_duration": 0.4}], children=[
        node("Dim", comps=[stretch(), {"type": "Image", "color": "#2b6fd070"}]),
        node("Card", comps=[centred([0, 80], [470, 380]), {"type": "Image", "color": "#fffaf2", "cornerRadius": 44}]),
        node("Title", comps=[centred([0, 330], [460, 100]), text("LEVEL CLEAR!", 72, "#ffe066", "#2b2160", 6, fit=True)]),
        node("Multiplier", comps=[centred([0, 205], [440, 80]), text("x1", 64, "#ffb020", "#7a3d00", 5),
                                  {"type": "TextValueUpdater", "_uiText": comp("WinScreen/Multiplier:Text"), "_prefix": "x",
                                   "_floatValue": asset("GameMultiplier")}]),
        node("Score", comps=[centred([0, 85], [440, 130]), text("0", 120, "#2b2160", None),
                             {"type": "BuildUpToVal", "_duration": 1.2},
                             {"type": "TotalPoints", "_strength": asset("PlayerStrength"), "_multiplier": asset("GameMultiplier"),
                              "_buildUp": comp("WinScreen/Score:BuildUpToVal")}]),
        node("ScoreCaption", comps=[centred([0, -5], [440, 40]), text("points", 32, "#5b4a7a", None)]),
        button("Next", [0, 200], [300, 96], "NEXT", "#36c95a", [
            call(asset("ClickSound"), "Play"),
            call(comp("WinScreen/Next:Button"), "SetInteractable", False),
            call(asset("NextLevel"), "Invoke")]),
    ])
    # Listeners live on an object that stays active. A screen comes up a moment after its event, so
    # the punch that failed the run, or the plate that caught the champion, is seen first; the
    # pause is a curve player with nothing to animate, whose end is the cue.
    screens = node("Screens", comps=[
        {"type": "ChannelListener", "_listened": asset("Fail"), "OnTrigger": [
            call(asset("FailSound"), "Play"),
            call(objref("HUD/Progress"), "SetActive", False),
            call(comp("Screens/FailPause:AnimCurvePlayer"), "Play")]},
        {"type": "ChannelListener", "_listened": asset("EndOfGame"), "OnTrigger": [
            call(asset("WinSound"), "Play"),
            call(comp("Player/Model:Animator"), "SetTrigger", "Victory"),
            call(objref("HUD/Progress"), "SetActive", False),
            call(comp("Screens/WinPause:AnimCurvePlayer"), "Play")]},
    ], children=[
        node("FailPause", comps=[{"type": "AnimCurvePlayer", "_animDuration": 0.9, "OnAnimationEnd": [
            call(objref("FailScreen"), "SetActive", True),
            call(comp("FailScreen:UIItemDisplayer"), "Show")]}]),
        node("WinPause", comps=[{"type": "AnimCurvePlayer", "_animDuration": 0.8, "OnAnimationEnd": [
            call(objref("WinScreen"), "SetActive", True),
            call(comp("WinScreen:UIItemDisplayer"), "Show"),
            call(comp("WinScreen/Score:TotalPoints"), "SetText")]}]),
    ])
    return [hud, start, fail, win, screens]


# The settings screen is written straight in the screen canvases' 1080x1920 reference pixels.

def settings_button(name, pos, size, label, colour, on_click, size_text=56):
    return node(name, comps=[centred(pos, size), {"type": "Image", "color": colour, "cornerRadius": size[1] / 2},
                             {"type": "Button", "onClick": on_click}],
                children=[node("Label", comps=[stretch(), text(label, size_text, "#ffffff", None, shadow=True)])])


def settings_toggle(name, pos, caption, on_click, me):
    """A row of the panel: the caption, and a pill that reads ON or OFF and flips it."""
    return node(name, comps=[centred(pos, [760, 150])], children=[
        node("Caption", comps=[rect([0, 0], [0.55, 1], [0.5, 0.5], [0, 0], [0, 0]), text(caption, 64, "#2b2160", None, align="Left")]),
        node("Switch", comps=[rect([0.62, 0.1], [1, 0.9], [0.5, 0.5], [0, 0], [0, 0]), {"type": "Image", "color": "#36c95a", "cornerRadius": 60},
                              {"type": "Button", "onClick": on_click}],
             children=[node("State", comps=[stretch(), text("ON", 60, "#ffffff", None, shadow=True)])]),
    ])


def settings_panel_children(prefix, close_calls, extra_rows=(), card_height=740):
    """The dim backdrop (a button of its own, so no tap reaches the game behind it), the card, the
    title, the two toggles and a close button; `extra_rows` go between the toggles and the close."""
    top = card_height / 2
    gs = comp(prefix + ":GameSettings")
    rows = [
        node("Dim", comps=[stretch(), {"type": "Image", "color": "#1b103090"}, {"type": "Button", "onClick": []}]),
        node("Card", comps=[centred([0, 0], [900, card_height]), {"type": "Image", "color": "#fffaf2f6", "cornerRadius": 70}]),
        node("Title", comps=[centred([0, top - 110], [800, 120]), text("SETTINGS", 96, "#2b2160", None)]),
        settings_toggle("Sound", [0, top - 280], "SOUND", [call(gs, "ToggleSound")], prefix),
        settings_toggle("Vibration", [0, top - 450], "VIBRATION", [call(gs, "ToggleVibration")], prefix),
    ]
    rows += list(extra_rows)
    rows.append(settings_button("Close", [0, -top + 110], [420, 130], "CLOSE", "#7a6cff", close_calls))
    return rows


def gear(on_click):
    """The round gear button in the top-right corner, clear of the HUD's coins."""
    return node("Gear", comps=[rect([1, 1], [1, 1], [1, 1], [-44, -300], [150, 150]),
                               {"type": "Image", "color": "#2b2160a0", "cornerRadius": 75},
                               {"type": "Button", "onClick": on_click}],
                children=gear_icon("#ffffff", "#5a4f8c"))


def gear_icon(colour, hole):
    """A cog drawn from rounded rectangles (the UI's font has no gear): four teeth through a wheel
    with a hole."""
    return [node("TeethH", comps=[centred([0, 0], [116, 34]), {"type": "Image", "color": colour, "cornerRadius": 8}]),
            node("TeethV", comps=[centred([0, 0], [34, 116]), {"type": "Image", "color": colour, "cornerRadius": 8}]),
            node("Wheel", comps=[centred([0, 0], [84, 84]), {"type": "Image", "color": colour, "cornerRadius": 42}]),
            node("Hole", comps=[centred([0, 0], [34, 34]), {"type": "Image", "color": hole, "cornerRadius": 17}])]


def settings_ui():
    me = "Settings"
    panel = node("Panel", active=False, comps=[stretch(), {"type": "UiGroup", "alpha": 0},
                                               {"type": "SettingsPanel", "_fadeIn": asset("PanelFadeIn"), "_fadeDuration": 0.25}],
                 children=settings_panel_children(me, [call(asset("ClickSound"), "Play"), call(objref(me + "/Panel"), "SetActive", False)]))
    return node(me, comps=[
        screen_canvas(20),
        {"type": "GameSettings", "_soundOn": asset("SoundOn"), "_vibrationOn": asset("VibrationOn"),
         "_soundLabel": comp(me + "/Panel/Sound/Switch/State:Text"), "_vibrationLabel": comp(me + "/Panel/Vibration/Switch/State:Text"),
         "_soundSwitch": comp(me + "/Panel/Sound/Switch:Image"), "_vibrationSwitch": comp(me + "/Panel/Vibration/Switch:Image")},
    ], children=[
        gear([call(asset("ClickSound"), "Play"), call(objref(me + "/Panel"), "SetActive", True)]),
        panel,
    ])


def main():
    physics()
    variables()
    trophy_curves()
    channels()
    tuning()
    materials()
    sounds()
    templates()
    boot_scene()
    level_scene()
    print("wrote %d files below content/" % len(written))


if __name__ == "__main__":
    main()
