#!/usr/bin/env python3
"""Writes the renderer showcase's test figure: a small low-poly character as a glTF 2.0 file with a
seven-bone skin, one blend shape ("Strong", swelling the chest and arms, default weight 0.6) and a
looping clip ("Flex"), plus the template that places it with its bones and animator.

  python3 tools/make_showcase_figure.py        (from the repository root)

Outputs: content/models/showcase_figure.gltf, content/templates/showcase_figure.json,
content/assets/showcase/ShowcaseFigureController.json. Deterministic: running it twice gives the
same bytes, so the files stay committed and diffable."""
import base64
import json
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# name, parent, local translation (bind pose)
BONES = [
    ("Hips", None, (0.0, 0.95, 0.0)),
    ("Spine", "Hips", (0.0, 0.2, 0.0)),
    ("Head", "Spine", (0.0, 0.62, 0.0)),
    ("ArmL", "Spine", (-0.42, 0.5, 0.0)),
    ("ArmR", "Spine", (0.42, 0.5, 0.0)),
    ("LegL", "Hips", (-0.16, 0.0, 0.0)),
    ("LegR", "Hips", (0.16, 0.0, 0.0)),
]
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}


def bind_position(name):
    x = y = z = 0.0
    while name:
        _, parent, t = BONES[BONE_INDEX[name]]
        x, y, z = x + t[0], y + t[1], z + t[2]
        name = parent
    return (x, y, z)


ORANGE = (1.0, 0.55, 0.2, 1.0)
SKIN = (1.0, 0.82, 0.66, 1.0)
BLUE = (0.25, 0.4, 0.9, 1.0)
DARK = (0.12, 0.12, 0.18, 1.0)

# part: bone, centre (model space), size, colour, swell (blend-shape growth of x/z)
PARTS = [
    ("Spine", (0.0, 1.45, 0.0), (0.62, 0.62, 0.36), ORANGE, 0.55),   # chest
    ("Hips", (0.0, 1.02, 0.0), (0.5, 0.22, 0.32), BLUE, 0.1),
    ("Head", (0.0, 1.98, 0.0), (0.38, 0.38, 0.36), SKIN, 0.0),
    ("Head", (0.0, 2.02, -0.19), (0.28, 0.08, 0.03), DARK, 0.0),     # visor: the face looks at -z
    ("ArmL", (-0.56, 1.38, 0.0), (0.18, 0.56, 0.18), SKIN, 0.9),
    ("ArmR", (0.56, 1.38, 0.0), (0.18, 0.56, 0.18), SKIN, 0.9),
    ("LegL", (-0.16, 0.48, 0.0), (0.2, 0.82, 0.22), BLUE, 0.15),
    ("LegR", (0.16, 0.48, 0.0), (0.2, 0.82, 0.22), BLUE, 0.15),
]

FACES = [  # normal, right, up
    ((0, 0, -1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
    ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
    ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
]


def build_mesh():
    pos, nrm, col, joints, weights, delta, idx = [], [], [], [], [], [], []
    for bone, c, s, colour, swell in PARTS:
        h = (s[0] / 2, s[1] / 2, s[2] / 2)
        for n, r, u in FACES:
            base = len(pos)
            for sr, su in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                off = [n[k] * h[k] + sr * r[k] * h[k] + su * u[k] * h[k] for k in range(3)]
                pos.append(tuple(c[k] + off[k] for k in range(3)))
                nrm.append(n)
                col.append(colour)
                joints.append((BONE_INDEX[bone], 0, 0, 0))
                weights.append((1.0, 0.0, 0.0, 0.0))
                delta.append((off[0] * swell, off[1] * swell * 0.25, off[2] * swell))
            idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return pos, nrm, col, joints, weights, delta, idx


def quat_x(deg):
    a = math.radians(deg) / 2
    return (math.sin(a), 0.0, 0.0, math.cos(a))


def main():
    pos, nrm, col, joints, weights, delta, idx = build_mesh()
    inverse_binds = []
    for name, _, _ in BONES:
        x, y, z = bind_position(name)
        inverse_binds.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1))  # column-major

    times = [0.0, 0.4, 0.8, 1.2, 1.6]
    arm = [quat_x(a) for a in (0, -55, 0, 55, 0)]
    arm_r = [quat_x(-a) for a in (0, -55, 0, 55, 0)]
    leg = [quat_x(a) for a in (0, 30, 0, -30, 0)]
    leg_r = [quat_x(-a) for a in (0, 30, 0, -30, 0)]
    hips = [(0.0, 0.95 + dy, 0.0) for dy in (0.0, 0.06, 0.0, 0.06, 0.0)]

    blob = bytearray()
    views, accessors = [], []

    def add(data_bytes, target=None):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data_bytes)})
        if target:
            views[-1]["target"] = target
        blob.extend(data_bytes)
        return len(views) - 1

    def accessor(values, fmt, ctype, atype, target=None, minmax=False):
        data = b"".join(struct.pack("<" + fmt, *v) if isinstance(v, tuple) else struct.pack("<" + fmt, v) for v in values)
        a = {"bufferView": add(data, target), "componentType": ctype, "count": len(values), "type": atype}
        if minmax:
            a["min"] = [min(v[k] for v in values) for k in range(3)]
            a["max"] = [max(v[k] for v in values) for k in range(3)]
        accessors.append(a)
        return len(accessors) - 1

    FLOAT, USHORT, UINT = 5126, 5123, 5125
    ARRAY, ELEMENTS = 34962, 34963
    a_pos = accessor(pos, "3f", FLOAT, "VEC3", ARRAY, True)
    a_nrm = accessor(nrm, "3f", FLOAT, "VEC3", ARRAY)
    a_col = accessor(col, "4f", FLOAT, "VEC4", ARRAY)
    a_jnt = accessor(joints, "4H", USHORT, "VEC4", ARRAY)
    a_wgt = accessor(weights, "4f", FLOAT, "VEC4", ARRAY)
    a_dpos = accessor(delta, "3f", FLOAT, "VEC3", ARRAY, True)
    a_idx = accessor(idx, "I", UINT, "SCALAR", ELEMENTS)
    a_ibm = accessor(inverse_binds, "16f", FLOAT, "MAT4")
    a_time = accessor(times, "f", FLOAT, "SCALAR")
    accessors[a_time]["min"] = [times[0]]
    accessors[a_time]["max"] = [times[-1]]
    a_arm = accessor(arm, "4f", FLOAT, "VEC4")
    a_arm_r = accessor(arm_r, "4f", FLOAT, "VEC4")
    a_leg = accessor(leg, "4f", FLOAT, "VEC4")
    a_leg_r = accessor(leg_r, "4f", FLOAT, "VEC4")
    a_hips = accessor(hips, "3f", FLOAT, "VEC3")

    nodes = [{"name": "Body", "mesh": 0, "skin": 0}]
    for name, parent, t in BONES:
        nodes.append({"name": name, "translation": list(t)})
    for i, (name, parent, _) in enumerate(BONES):
        if parent:
            nodes[1 + BONE_INDEX[parent]].setdefault("children", []).append(1 + i)

    def channel(sampler, bone, path):
        return {"sampler": sampler, "target": {"node": 1 + BONE_INDEX[bone], "path": path}}

    gltf = {
        "asset": {"version": "2.0", "generator": "tools/make_showcase_figure.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": nodes,
        "meshes": [{
            "name": "Body",
            "primitives": [{
                "attributes": {"POSITION": a_pos, "NORMAL": a_nrm, "COLOR_0": a_col, "JOINTS_0": a_jnt, "WEIGHTS_0": a_wgt},
                "indices": a_idx,
                "targets": [{"POSITION": a_dpos}],
            }],
            "weights": [0.6],
            "extras": {"targetNames": ["Strong"]},
        }],
        "skins": [{"name": "Figure", "joints": [1 + i for i in range(len(BONES))], "inverseBindMatrices": a_ibm, "skeleton": 1}],
        "animations": [{
            "name": "Flex",
            "samplers": [
                {"input": a_time, "output": a_arm, "interpolation": "LINEAR"},
                {"input": a_time, "output": a_arm_r, "interpolation": "LINEAR"},
                {"input": a_time, "output": a_leg, "interpolation": "LINEAR"},
                {"input": a_time, "output": a_leg_r, "interpolation": "LINEAR"},
                {"input": a_time, "output": a_hips, "interpolation": "LINEAR"},
            ],
            "channels": [
                channel(0, "ArmL", "rotation"),
                channel(1, "ArmR", "rotation"),
                channel(2, "LegL", "rotation"),
                channel(3, "LegR", "rotation"),
                channel(4, "Hips", "translation"),
            ],
        }],
        "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }

    def write(rel, doc):
        path = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            json.dump(doc, f, indent=1 if rel.endswith(".gltf") else 2)
            f.write("\n")

    write("content/models/showcase_figure.gltf", gltf)

    def bone_node(name):
        node = {"name": name, "position": list(BONES[BONE_INDEX[name]][2])}
        kids = [b[0] for b in BONES if b[1] == name]
        if kids:
            node["children"] = [bone_node(k) for k in kids]
        return node

    template = {
        "name": "ShowcaseFigure",
        "components": [
            {"type": "Animator", "controller": {"asset": "ShowcaseFigureController"}},
            {"type": "BlobShadow", "radius": 0.55, "opacity": 0.4},
        ],
        "children": [
            {"name": "Body", "components": [
                {"type": "SkinnedMeshRenderer", "mesh": "models/showcase_figure.gltf#Body"},
                {"type": "SkinMaterial", "material": {"asset": "ShowcaseFigureSkin"}},
            ]},
            bone_node("Hips"),
        ],
    }
    write("content/templates/showcase_figure.json", template)
    write("content/assets/showcase/ShowcaseFigureController.json", {
        "type": "AnimatorController",
        "states": [{"name": "Flex", "clip": "models/showcase_figure.gltf#Flex", "loop": True, "default": True}],
    })


if __name__ == "__main__":
    main()
