#!/usr/bin/env python3
"""Writes the game's one shared character: a low-poly boxer as a binary glTF 2.0 file with its
skeleton, skin weights, two blend shapes and every animation clip, plus the clip files and animator
controllers that play it.

  python3 tools/make_humanoid.py        (from anywhere; paths are relative to the repository)

Outputs
  content/models/humanoid.glb             binary glTF: the JSON chunk, then the buffer as a BIN chunk
                                          (as text with a base64 buffer it was a quarter of the
                                          program's start-up, parsing 676 KB of JSON)
  content/anims/*.json                    clip files: loop flags and events over the model's clips
  content/assets/anim/*Animator.json      PlayerAnimator, EnemyAnimator, ChampAnimator,
                                          GloveRunnerAnimator
Standard library only, and deterministic: running it twice gives the same bytes, so the outputs
stay committed and diffable. Edit this script, never the outputs.

Frame and winding
  1.81 units tall, feet on y = 0, facing +z. The engine's world is left-handed (+x is right when
  looking along +z; the view mirrors z into GL), so +x is the character's right: bones ending in R
  sit on +x, bones ending in L on -x. Triangles are wound for the engine: counter-clockwise seen
  from outside in that left-handed frame. A right-handed glTF viewer therefore shows the figure
  mirrored and, but for the material being marked double-sided, inside out; the engine shows it
  the right way round. Normals are written out, so nothing depends on a loader recomputing them.

Look
  Flat-shaded (every facet has its own normal): the low-poly look, and it keeps the bulges of the
  blend shapes readable at phone size. Vertex colours paint the regions (skin, tank top, shorts,
  shoes, gloves, hair); a material colour tints the whole figure. The gloves hang on bones of their
  own, GloveL and GloveR (children of the hands, at the glove's centre), which no clip animates:
  scale them and the glove grows about its middle.

Blend shapes (mesh.extras.targetNames; the engine takes weights 0..100)
  0 "Strong": broad chest and back, wide shoulders and traps, thick arms and thighs, a bull neck,
              slightly bigger gloves.
  1 "Weak":   narrow chest and shoulders, thin limbs and neck, rounded back, shoulders rolled
              forward and the head hung forward and down.

Clips (seconds; loops end on their first pose)          clip-file events
  Idle         2.0  loop   relaxed breathing
  Run          0.6  loop   left foot lands 0.15, right 0.45    run: TriggerSound 0.15, 0.45
  Punch1       0.5         left jab, impact 0.22
  Punch2       0.6         right cross, impact 0.27
  Punch3       0.7         left hook, impact 0.31
  PlayerPunch  0.6         right straight on the run, impact 0.25   player_punch: EnemyHit 0.25
  Stumble      1.0         hit at 0.0, staggers back, steady by 1.0
  FinishPunch  1.2         wind-up to 0.62, uppercut lands 0.72    finish_punch: InvokeSecond 0.1, InvokeThird 0.62,
                                                                   InvokeFirst and InvokeFourth 0.72, InvokeFifth 1.0
  Victory      1.0  loop   fist pump, top of the pump 0.25
  Defeat       1.6         sinks to its knees, head hung, holds
  Running      0.6  loop   guard held up while running (glove runner)
  Boxing       0.6  loop   punching on the run: left jab 0.15, right cross 0.45
  Walk         1.0  loop   left foot lands 0.0, right 0.5
  IdleBoxing   0.8  loop   guard, bouncing on the toes
  Left, Right  0.45        a step and lean to that side behind that fist, impact 0.18
  Hit          0.5         a quick jab, impact 0.2
The punches' own clip files carry no events: the game plays the hit feel itself when it starts
a punch. The glove runner's clip files are plain too.

Controllers (states played by name with Animator::play, or reached by the triggers listed)
  PlayerAnimator       triggers Start, Punch, Stumble, FinishPunch, Victory, Defeat
    Idle (default) -Start-> Run; Run/Punch/Stumble -Punch-> Punch, back to Run from 85% of it;
    Run/Punch -Stumble-> Stumble, back to Run from 90%; any -FinishPunch-> FinishPunch, on to
    Victory at its end; any -Victory-> Victory; any -Defeat-> Defeat. Cross-fades 0.05 s into
    punches and hits, 0.1 to 0.15 s elsewhere.
  EnemyAnimator        triggers Victory, Defeat
    Idle (default, guard); Punch1, Punch2, Punch3 played by name, each back to Idle at its end;
    any -Victory-> Victory; any -Defeat-> Defeat.
  ChampAnimator        triggers FinishPunch, Victory, Defeat
    Idle (default, guard); FinishPunch reels back from the uppercut (the stumble clip) and
    holds; any -Victory-> Victory; any -Defeat-> Defeat.
  GloveRunnerAnimator  bools Running, Boxing, Victory, Walk, IdleBoxing; triggers Left, Right, Hit
    IdleBoxing (default) -Running-> Running <-Boxing/not Boxing-> Boxing; any -Victory-> Victory
    -Walk, not Victory-> Walk -IdleBoxing, not Walk-> IdleBoxing; IdleBoxing -Left/Right-> Left /
    Right (each also from the other), back to IdleBoxing from 90%; any -Hit-> Hit (again on
    every hit), back to IdleBoxing at its end. Every state plays by name as well.
"""
import json
import math
import os
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MODEL = "models/humanoid.glb"

# ------------------------------------------------------------------------------------------------
# Small vector maths. Tuples throughout, so nothing is shared by accident.


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return mul(a, 1.0 / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def rot_x(p, deg, pivot):
    a = math.radians(deg)
    y, z = p[1] - pivot[1], p[2] - pivot[2]
    return (p[0], pivot[1] + y * math.cos(a) - z * math.sin(a), pivot[2] + y * math.sin(a) + z * math.cos(a))


def rot_z(v, deg):
    a = math.radians(deg)
    return (v[0] * math.cos(a) - v[1] * math.sin(a), v[0] * math.sin(a) + v[1] * math.cos(a), v[2])


# ------------------------------------------------------------------------------------------------
# Skeleton. Bind pose: every bone unrotated, so a clip's rotations read in the parent's axes
# (x pitches, y turns, z rolls). Positions are in model space.

ARM_SPLAY = 11.0  # degrees out from vertical: the big gloves clear the thighs
UPPER_ARM, FOREARM, GLOVE_CENTRE = 0.27, 0.25, 0.11


def arm_dir(side):
    # side +1: the right arm, on +x
    a = math.radians(ARM_SPLAY)
    return (side * math.sin(a), -math.cos(a), 0.0)


def side_bones(side, s):
    d = arm_dir(side)
    shoulder = (side * 0.215, 1.40, 0.0)
    elbow = add(shoulder, mul(d, UPPER_ARM))
    wrist = add(elbow, mul(d, FOREARM))
    return [
        ("Shoulder" + s, "Chest", (side * 0.06, 1.39, 0.0)),
        ("UpperArm" + s, "Shoulder" + s, shoulder),
        ("ForeArm" + s, "UpperArm" + s, elbow),
        ("Hand" + s, "ForeArm" + s, wrist),
        ("Glove" + s, "Hand" + s, add(wrist, mul(d, GLOVE_CENTRE))),
    ]


def leg_bones(side, s):
    x = side * 0.095
    return [
        ("UpperLeg" + s, "Hips", (x, 0.91, 0.0)),
        ("LowerLeg" + s, "UpperLeg" + s, (x, 0.50, 0.0)),
        ("Foot" + s, "LowerLeg" + s, (x, 0.085, 0.0)),
    ]


BONES = [
    ("Hips", None, (0.0, 0.93, 0.0)),
    ("Spine", "Hips", (0.0, 1.05, 0.0)),
    ("Chest", "Spine", (0.0, 1.22, 0.0)),
    ("Neck", "Chest", (0.0, 1.46, 0.0)),
    ("Head", "Neck", (0.0, 1.555, 0.0)),
] + side_bones(-1, "L") + side_bones(1, "R") + leg_bones(-1, "L") + leg_bones(1, "R")
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}
BIND = {b[0]: b[2] for b in BONES}
PARENT = {b[0]: b[1] for b in BONES}
GLOVE_BONES = ("GloveL", "GloveR")


def local_translation(name):
    p = PARENT[name]
    return BIND[name] if p is None else sub(BIND[name], BIND[p])


# ------------------------------------------------------------------------------------------------
# Palette: bright and clean; gloves and shirt far apart so a punch reads against the body.

SKIN = (0.98, 0.74, 0.57, 1.0)
SKIN_SHADE = (0.9, 0.61, 0.46, 1.0)
SHIRT = (0.2, 0.62, 0.96, 1.0)
SHORTS = (0.16, 0.2, 0.5, 1.0)
BAND = (0.97, 0.97, 1.0, 1.0)
SHOE = (0.22, 0.23, 0.32, 1.0)
SOLE = (0.97, 0.97, 0.97, 1.0)
GLOVE = (0.93, 0.15, 0.17, 1.0)
CUFF = (0.98, 0.98, 0.98, 1.0)
HAIR = (0.28, 0.17, 0.1, 1.0)
EYE = (0.09, 0.08, 0.12, 1.0)
MOUTH = (0.55, 0.25, 0.22, 1.0)

# Shapes: index 0 neutral, 1 Strong, 2 Weak. Every table below holds one value per shape, so
# the three meshes share their topology and the blend shapes are their differences.
NEUTRAL, STRONG, WEAK = 0, 1, 2


# ------------------------------------------------------------------------------------------------
# Mesh building. A face is a list of corners (3 or 4) plus a point inside the body, which fixes
# its winding; corners carry skin weights as {bone: weight}.


class Faces:
    def __init__(self):
        self.faces = []  # (points, inside, colour, weights per corner)

    def add(self, pts, inside, colour, weights):
        self.faces.append((list(pts), inside, colour, list(weights)))


def ring_points(c, u, v, ru, rv, sides, phase=0.5, power=2.0, rv_back=None):
    """Points of a closed ring: an ellipse (or a squarer superellipse) around c in the u, v plane.
    rv_back, when given, is the radius on the -v side, for fronts and backs that differ."""
    pts = []
    e = 2.0 / power
    for k in range(sides):
        th = 2 * math.pi * (k + phase) / sides
        cs, sn = math.cos(th), math.sin(th)
        cs = math.copysign(abs(cs) ** e, cs)
        sn = math.copysign(abs(sn) ** e, sn)
        r_v = rv if sn >= 0 or rv_back is None else rv_back
        pts.append(add(c, add(mul(u, ru * cs), mul(v, r_v * sn))))
    return pts


def tube(out, rings, colour, cap_start=None, cap_end=None):
    """Joins rings (each: centre, points, weights) with quads; caps close an end with a fan to a
    tip point. colour(band, k, centroid) paints each face; band -1 and len(rings)-1 are the caps."""
    sides = len(rings[0][1])
    for i in range(len(rings) - 1):
        c0, p0, w0 = rings[i]
        c1, p1, w1 = rings[i + 1]
        inside = mul(add(c0, c1), 0.5)
        for k in range(sides):
            k1 = (k + 1) % sides
            quad = [p0[k], p0[k1], p1[k1], p1[k]]
            out.add(quad, inside, colour(i, k, centroid(quad)), [w0, w0, w1, w1])
    for cap, (c, pts, w), band in ((cap_start, rings[0], -1), (cap_end, rings[-1], len(rings) - 1)):
        if cap is None:
            continue
        tip, tip_w = cap
        inside = mul(add(c, mul(add(tip, c), 0.5)), 0.5)
        for k in range(sides):
            tri = [pts[k], pts[(k + 1) % sides], tip]
            out.add(tri, inside, colour(band, k, centroid(tri)), [w, w, tip_w])


def box(out, c, axes, half, colour, weights):
    """A box around c with axes (three unit vectors) and half sizes."""
    ax, ay, az = axes
    corners = {}
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                corners[(sx, sy, sz)] = add(c, add(add(mul(ax, sx * half[0]), mul(ay, sy * half[1])), mul(az, sz * half[2])))
    for axis in range(3):
        for s in (-1, 1):
            keys = []
            for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                k = [0, 0, 0]
                k[axis] = s
                k[(axis + 1) % 3] = a
                k[(axis + 2) % 3] = b
                keys.append(tuple(k))
            out.add([corners[k] for k in keys], c, colour, [weights] * 4)


def centroid(pts):
    s = (0.0, 0.0, 0.0)
    for p in pts:
        s = add(s, p)
    return mul(s, 1.0 / len(pts))


def newell(pts):
    # Right-handed normal of a polygon, robust for quads that are not quite planar.
    n = [0.0, 0.0, 0.0]
    for i, a in enumerate(pts):
        b = pts[(i + 1) % len(pts)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    return tuple(n)


def ray_hit_z(faces, x, y, z_from=1.0):
    """Where a ray from (x, y, z_from) along -z first meets the faces: for putting features on a
    surface whatever shape it has."""
    best = None
    o, d = (x, y, z_from), (0.0, 0.0, -1.0)
    for pts, *_ in faces:
        tris = [pts] if len(pts) == 3 else [[pts[0], pts[1], pts[2]], [pts[0], pts[2], pts[3]]]
        for a, b, c in tris:
            e1, e2 = sub(b, a), sub(c, a)
            p = cross(d, e2)
            det = dot(e1, p)
            if abs(det) < 1e-12:
                continue
            t0 = sub(o, a)
            u = dot(t0, p) / det
            q = cross(t0, e1)
            v = dot(d, q) / det
            if u < 0 or v < 0 or u + v > 1:
                continue
            t = dot(e2, q) / det
            if t > 0 and (best is None or t < best):
                best = t
    if best is None:
        raise RuntimeError("no surface at x=%.3f y=%.3f" % (x, y))
    return z_from - best


def W(**kw):
    return kw


# --- parts --------------------------------------------------------------------------------------

# Torso rings: y, half width, front depth, back depth, centre z. Bottom to top.
TORSO = [
    # neutral                          Strong                             Weak
    [(0.84, 0.120, 0.085, 0.095, 0.00), (0.84, 0.128, 0.09, 0.10, 0.00), (0.84, 0.105, 0.075, 0.085, 0.00)],
    [(0.92, 0.170, 0.112, 0.125, -0.01), (0.92, 0.182, 0.12, 0.132, -0.01), (0.92, 0.145, 0.095, 0.11, -0.01)],
    [(1.00, 0.160, 0.108, 0.114, 0.00), (1.00, 0.178, 0.118, 0.122, 0.00), (1.00, 0.132, 0.09, 0.095, 0.00)],
    [(1.045, 0.158, 0.106, 0.110, 0.00), (1.045, 0.178, 0.118, 0.12, 0.00), (1.045, 0.128, 0.085, 0.09, 0.005)],
    [(1.12, 0.155, 0.104, 0.104, 0.00), (1.12, 0.19, 0.125, 0.125, 0.00), (1.11, 0.122, 0.082, 0.088, 0.012)],
    [(1.24, 0.176, 0.124, 0.110, 0.005), (1.24, 0.255, 0.17, 0.15, 0.01), (1.22, 0.13, 0.085, 0.1, 0.03)],
    [(1.335, 0.193, 0.128, 0.113, 0.00), (1.335, 0.29, 0.178, 0.16, 0.005), (1.30, 0.135, 0.08, 0.11, 0.045)],
    [(1.405, 0.188, 0.108, 0.104, -0.005), (1.42, 0.295, 0.14, 0.14, -0.005), (1.355, 0.13, 0.07, 0.1, 0.06)],
    [(1.46, 0.112, 0.072, 0.080, -0.01), (1.50, 0.175, 0.09, 0.11, -0.015), (1.40, 0.085, 0.058, 0.07, 0.07)],
]
TORSO_TOP = [(0.0, 1.485, -0.01), (0.0, 1.53, -0.015), (0.0, 1.42, 0.07)]


def torso_weights(p):
    x, y = p[0], p[1]
    w = {}
    # Pelvis, belly, chest: a blend up the spine, wide enough that bends stay round.
    hs = smoothstep(0.97, 1.13, y)
    sc = smoothstep(1.12, 1.27, y)
    w["Hips"] = 1 - hs
    w["Spine"] = hs * (1 - sc)
    w["Chest"] = hs * sc
    # Shoulders: the outer top of the chest rides on the shoulder bones, so a shrug or a punch
    # pulls the deltoid with it.
    sh = 0.65 * smoothstep(0.09, 0.18, abs(x)) * smoothstep(1.27, 1.40, y)
    if sh > 0:
        side = "ShoulderR" if x > 0 else "ShoulderL"
        for k in list(w):
            w[k] *= 1 - sh
        w[side] = sh
    # Traps into the neck.
    nk = 0.3 * smoothstep(1.42, 1.48, y) * (1 - smoothstep(0.05, 0.1, abs(x)))
    if nk > 0:
        for k in list(w):
            w[k] *= 1 - nk
        w["Neck"] = nk
    # The lower pelvis follows the thighs a little, so a high knee does not poke out of it.
    lg = 0.35 * smoothstep(0.95, 0.85, y) * smoothstep(0.02, 0.09, abs(x))
    if lg > 0:
        side = "UpperLegR" if x > 0 else "UpperLegL"
        for k in list(w):
            w[k] *= 1 - lg
        w[side] = lg
    return w


def torso_colour(band, k, c):
    if band <= 1 or band == -1:
        return SHORTS
    if band == 2:
        return BAND
    if band >= 7:
        # A tank top: straps over the shoulders, skin outside them and at the neck.
        return SKIN if abs(c[0]) > 0.085 or band >= 8 else SHIRT
    if band == 6 and abs(c[0]) > 0.15:
        return SKIN
    return SHIRT


def build_torso(out, s):
    def ring(row):
        y, rx, zf, zb, zc = row
        c = (0.0, y, zc)
        return c, ring_points(c, (1, 0, 0), (0, 0, 1), rx, zf, 12, 0.5, 2.5, zb)

    weighted = []
    for row in TORSO:
        c, pts = ring(row[s])
        # Weights come from the neutral positions, so every shape shares them.
        weighted.append((c, pts, [torso_weights(p) for p in ring(row[NEUTRAL])[1]]))
    # Faces need one weight per corner; tube() takes one per ring, so the torso builds its own.
    sides = 12
    for i in range(len(weighted) - 1):
        c0, p0, w0 = weighted[i]
        c1, p1, w1 = weighted[i + 1]
        inside = mul(add(c0, c1), 0.5)
        for k in range(sides):
            k1 = (k + 1) % sides
            quad = [p0[k], p0[k1], p1[k1], p1[k]]
            out.add(quad, inside, torso_colour(i, k, centroid(quad)), [w0[k], w0[k1], w1[k1], w1[k]])
    top = TORSO_TOP[s]
    c, pts, w = weighted[-1]
    for k in range(sides):
        k1 = (k + 1) % sides
        tri = [pts[k], pts[k1], top]
        out.add(tri, sub(c, (0, 0.02, 0)), torso_colour(8, k, centroid(tri)), [w[k], w[k1], W(Chest=0.5, Neck=0.5)])
    c, pts, w = weighted[0]
    bottom = (0.0, 0.815, -0.005)
    for k in range(sides):
        k1 = (k + 1) % sides
        tri = [pts[k], pts[k1], bottom]
        out.add(tri, add(c, (0, 0.03, 0)), SHORTS, [w[k], w[k1], W(Hips=1.0)])


# Neck: radius per shape, and the Weak head's forward hang.
NECK_R = (0.056, 0.092, 0.038)
HEAD_NOD = (0.0, 0.0, 14.0)  # degrees the Weak head hangs forward, about the neck's base
HEAD_PUSH = ((0, 0, 0), (0, 0.012, -0.005), (0.0, -0.03, 0.055))
NECK_PIVOT = (0.0, 1.47, 0.0)


def head_xform(p, s):
    p = rot_x(p, HEAD_NOD[s], NECK_PIVOT)
    return add(p, HEAD_PUSH[s])


def build_neck(out, s):
    r = NECK_R[s]
    rings = []
    for y, w, scale in ((1.40, W(Chest=0.6, Neck=0.4), 1.12), (1.50, W(Neck=1.0), 1.0), (1.60, W(Neck=0.3, Head=0.7), 0.95)):
        c = (0.0, y, -0.005)
        if y > 1.45:
            c = head_xform(c, s) if y > 1.55 else mul(add(c, head_xform(c, s)), 0.5)
        rings.append((c, ring_points(c, (1, 0, 0), (0, 0, 1), r * scale, r * scale * 0.92, 8), w))
    tube(out, rings, lambda b, k, c: SKIN)


# Head rings: y, half width, front depth, back depth, centre z. The jaw is a touch wider for
# Strong; otherwise the head keeps its size, which makes a big body look bigger.
HEAD = [
    (1.538, 0.058, 0.052, 0.030, 0.040),
    (1.565, 0.098, 0.100, 0.075, 0.012),
    (1.615, 0.120, 0.118, 0.108, 0.005),
    (1.672, 0.127, 0.122, 0.122, 0.004),
    (1.730, 0.121, 0.112, 0.122, 0.000),
    (1.778, 0.094, 0.080, 0.096, -0.006),
]
HEAD_TOP = (0.0, 1.812, -0.012)
HEAD_CHIN = (0.0, 1.532, 0.045)
JAW_WIDEN = (1.0, 1.12, 0.96)


def hair_line(c):
    # Hair above a line that runs from the forehead round the temples down to the nape.
    rel = sub(c, (0.0, 1.67, 0.0))
    f = (1 + rel[2] / max(math.hypot(rel[0], rel[2]), 1e-6)) / 2
    return c[1] > 1.585 + (1.742 - 1.585) * f


def build_head(out, s):
    head = Faces()
    rings = []
    for i, (y, rx, zf, zb, zc) in enumerate(HEAD):
        if i <= 1:
            rx *= JAW_WIDEN[s]
        c = (0.0, y, zc)
        pts = ring_points(c, (1, 0, 0), (0, 0, 1), rx, zf, 12, 0.5, 2.3, zb)
        rings.append((c, pts, W(Head=1.0)))

    def colour(band, k, c):
        if band == len(rings) - 1:
            return HAIR
        return HAIR if hair_line(c) else SKIN

    tube(head, rings, colour, cap_start=(HEAD_CHIN, W(Head=1.0)), cap_end=(HEAD_TOP, W(Head=1.0)))
    hw = W(Head=1.0)
    front = head.faces

    def on_face(x, y, depth):
        return (x, y, ray_hit_z(front, x, y) - depth)

    feats = Faces()
    X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
    for side in (-1, 1):
        # Eyes: tall dark ovals read as eyes even a few pixels high.
        box(feats, on_face(side * 0.046, 1.668, 0.004), (X, Y, Z), (0.017, 0.026, 0.012), EYE, hw)
        # Brows angled down to the middle: a boxer's frown.
        bx, by = side * 0.05, 1.712
        ax = normalize(rot_z((1, 0, 0), side * -14))
        ay = normalize(rot_z((0, 1, 0), side * -14))
        box(feats, on_face(bx, by, 0.002), (ax, ay, Z), (0.032, 0.009, 0.012), HAIR, hw)
        # Ears.
        box(feats, (side * 0.128, 1.655, -0.01), (X, Y, Z), (0.016, 0.032, 0.024), SKIN_SHADE, hw)
    box(feats, on_face(0.0, 1.628, -0.008), (X, Y, Z), (0.016, 0.024, 0.018), SKIN_SHADE, hw)  # nose
    box(feats, on_face(0.0, 1.58, 0.004), (X, Y, Z), (0.03, 0.007, 0.01), MOUTH, hw)  # mouth
    for part in (head, feats):
        for pts, inside, colour_, weights in part.faces:
            out.add([head_xform(p, s) for p in pts], head_xform(inside, s), colour_, weights)


# Arms. Rings along the arm: distance from the shoulder joint, radius across, radius front
# (back is 90% of it), weights. The deltoid sits above the joint so a raised arm stays round.
ARM = [
    # t      neutral         Strong          Weak          weights
    (-0.05, (0.040, 0.040), (0.065, 0.065), (0.022, 0.022), W(Shoulder=0.6, UpperArm=0.4)),
    (-0.02, (0.068, 0.068), (0.106, 0.106), (0.037, 0.037), W(Shoulder=0.3, UpperArm=0.7)),
    (0.035, (0.074, 0.073), (0.117, 0.114), (0.04, 0.039), W(UpperArm=1.0)),
    (0.11, (0.064, 0.068), (0.102, 0.114), (0.032, 0.034), W(UpperArm=1.0)),
    (0.20, (0.058, 0.061), (0.089, 0.097), (0.03, 0.031), W(UpperArm=0.85, ForeArm=0.15)),
    (0.27, (0.051, 0.052), (0.073, 0.076), (0.028, 0.029), W(UpperArm=0.5, ForeArm=0.5)),
    (0.33, (0.058, 0.057), (0.092, 0.089), (0.032, 0.031), W(UpperArm=0.15, ForeArm=0.85)),
    (0.43, (0.050, 0.045), (0.073, 0.067), (0.028, 0.026), W(ForeArm=1.0)),
    (0.52, (0.041, 0.037), (0.056, 0.052), (0.025, 0.023), W(ForeArm=0.4, Hand=0.6)),
]
# Whole-arm offsets per shape: Strong arms sit outside its broad chest; Weak ones closer in.
# Only x: it is the elbow's hinge axis, so an offset along it survives any bend of the arm.
ARM_SHIFT_X = (0.0, 0.07, -0.02)
# Weak shoulders roll forward and drop; the offset fades out by the elbow so the joint stays whole.
ARM_ROLL = ((0, 0, 0), (0.0, 0.018, -0.01), (0.0, -0.04, 0.05))


def suffix(w, s):
    return {(k + s if k in ("Shoulder", "UpperArm", "ForeArm", "Hand", "Glove", "UpperLeg", "LowerLeg", "Foot") else k): v for k, v in w.items()}


def build_arm(out, side, s):
    sfx = "R" if side > 0 else "L"
    d = arm_dir(side)
    u = (side * math.cos(math.radians(ARM_SPLAY)), math.sin(math.radians(ARM_SPLAY)), 0.0)  # outward, across the arm
    v = (0.0, 0.0, 1.0)
    shoulder = add(BIND["UpperArm" + sfx], (side * ARM_SHIFT_X[s], 0.0, 0.0))
    rings = []
    for t, rn, rs, rw, w in ARM:
        r = (rn, rs, rw)[s]
        fade = 1 - smoothstep(0.0, 0.27, t)
        c = add(add(shoulder, mul(d, t)), mul(ARM_ROLL[s], fade))
        if t < 0:
            c = add(c, mul(u, 0.012))  # the deltoid's cap leans out
        rings.append((c, ring_points(c, u, v, r[0], r[1], 8, 0.5, 2.0, r[1] * 0.9), suffix(w, sfx)))
    tube(out, rings, lambda b, k, c: SKIN, cap_start=(add(rings[0][0], mul(d, -0.02)), suffix(W(Shoulder=0.6, UpperArm=0.4), sfx)),
         cap_end=(add(rings[-1][0], mul(d, 0.02)), suffix(W(Hand=1.0), sfx)))
    build_glove(out, side, s, shoulder)


# Gloves: rings along the forearm's line from the wrist, egg-shaped, with a thumb at the front.
GLOVE_SCALE = (1.0, 1.08, 0.92)
GLOVE_RINGS = [(0.0, 0.066, 0.062), (0.03, 0.104, 0.096), (0.085, 0.122, 0.112), (0.145, 0.122, 0.112), (0.195, 0.104, 0.097), (0.228, 0.066, 0.062)]


def build_glove(out, side, s, shoulder):
    sfx = "R" if side > 0 else "L"
    d = arm_dir(side)
    u = (side * math.cos(math.radians(ARM_SPLAY)), math.sin(math.radians(ARM_SPLAY)), 0.0)
    v = (0.0, 0.0, 1.0)
    wrist = add(shoulder, mul(d, UPPER_ARM + FOREARM))
    g = GLOVE_SCALE[s]
    centre = add(wrist, mul(d, GLOVE_CENTRE))
    gw = suffix(W(Glove=1.0), sfx)

    def at(t, off_u=0.0, off_v=0.0):
        # Scaled about the glove's centre, as scaling the glove bone would.
        p = add(add(wrist, mul(d, t)), add(mul(u, off_u), mul(v, off_v)))
        return add(centre, mul(sub(p, centre), g))

    rings = []
    for t, ru, rv in GLOVE_RINGS:
        c = at(t, -0.008, 0.006)
        rings.append((c, ring_points(c, u, v, ru * g, rv * g, 10, 0.5, 2.0), gw))
    tube(out, rings, lambda b, k, c: GLOVE, cap_end=(at(0.25, -0.008, 0.006), gw))
    # The cuff: a white band where the glove meets the wrist.
    cw0, cw1 = suffix(W(ForeArm=0.3, Hand=0.7), sfx), suffix(W(Hand=1.0), sfx)
    cuff = []
    for t, r, w in ((-0.075, 0.05, cw0), (-0.06, 0.066, cw0), (0.01, 0.07, cw1)):
        c = at(t, -0.004, 0.004)
        cuff.append((c, ring_points(c, u, v, r * g, r * g * 0.95, 10, 0.5, 2.0), w))
    tube(out, cuff, lambda b, k, c: CUFF, cap_start=(at(-0.072, -0.004, 0.004), cw0))
    # Thumb: on the front at rest, so a straight punch shows it on top.
    base = at(0.07, -0.045, 0.08)
    tdir = normalize(add(mul(d, 0.75), add(mul(v, 0.45), mul(u, -0.25))))
    tu = normalize(cross(tdir, v))
    tv = normalize(cross(tu, tdir))
    thumb = []
    for t, r in ((0.0, 0.045), (0.05, 0.043), (0.095, 0.032)):
        c = add(base, mul(tdir, t * g))
        thumb.append((c, ring_points(c, tu, tv, r * g, r * g, 8), gw))
    tube(out, thumb, lambda b, k, c: GLOVE, cap_end=(add(base, mul(tdir, 0.115 * g)), gw))


# Legs: rings down the leg: y, radius across, radius front, radius back, colour band, weights.
LEG = [
    # y       neutral                Strong                  Weak
    (0.965, (0.085, 0.085, 0.085), (0.11, 0.11, 0.11), (0.07, 0.07, 0.07), SHORTS, W(Hips=0.5, UpperLeg=0.5)),
    (0.86, (0.108, 0.11, 0.112), (0.138, 0.14, 0.142), (0.082, 0.084, 0.086), SHORTS, W(Hips=0.1, UpperLeg=0.9)),
    (0.72, (0.105, 0.107, 0.108), (0.133, 0.135, 0.136), (0.08, 0.082, 0.083), SHORTS, W(UpperLeg=1.0)),
    (0.655, (0.105, 0.107, 0.108), (0.133, 0.135, 0.136), (0.08, 0.082, 0.083), SHORTS, W(UpperLeg=1.0)),
    (0.648, (0.072, 0.074, 0.074), (0.098, 0.1, 0.1), (0.05, 0.051, 0.051), SKIN, W(UpperLeg=1.0)),
    (0.575, (0.066, 0.068, 0.066), (0.088, 0.09, 0.088), (0.045, 0.046, 0.045), SKIN, W(UpperLeg=0.75, LowerLeg=0.25)),
    (0.50, (0.057, 0.06, 0.058), (0.072, 0.076, 0.074), (0.04, 0.042, 0.04), SKIN, W(UpperLeg=0.5, LowerLeg=0.5)),
    (0.41, (0.06, 0.058, 0.072), (0.08, 0.078, 0.095), (0.04, 0.04, 0.047), SKIN, W(UpperLeg=0.1, LowerLeg=0.9)),
    (0.26, (0.048, 0.048, 0.052), (0.062, 0.062, 0.067), (0.034, 0.034, 0.036), SKIN, W(LowerLeg=1.0)),
    (0.13, (0.04, 0.04, 0.04), (0.05, 0.05, 0.05), (0.03, 0.03, 0.03), SKIN, W(LowerLeg=0.6, Foot=0.4)),
]
LEG_SHIFT_X = (0.0, 0.028, -0.012)


def build_leg(out, side, s):
    sfx = "R" if side > 0 else "L"
    x = BIND["UpperLeg" + sfx][0] + side * LEG_SHIFT_X[s]
    rings, colours = [], []
    for y, rn, rs, rw, col, w in LEG:
        r = (rn, rs, rw)[s]
        c = (x, y, 0.0)
        rings.append((c, ring_points(c, (1, 0, 0), (0, 0, 1), r[0], r[1], 8, 0.5, 2.0, r[2]), suffix(w, sfx)))
        colours.append(col)

    def colour(band, k, c):
        if band < 0:
            return SHORTS
        # The hem's underside stays the shorts' colour: a crisp edge.
        return colours[band] if band != 3 else SHORTS

    tube(out, rings, colour, cap_start=((x, 1.0, 0.0), suffix(W(Hips=0.5, UpperLeg=0.5), sfx)),
         cap_end=((x, 0.1, 0.0), suffix(W(Foot=1.0), sfx)))
    build_shoe(out, side, s, x)


# Shoes: rings from heel to toe: z, half width, top height; the sole is flat on y = 0.
SHOE_RINGS = [(-0.07, 0.05, 0.1), (-0.028, 0.061, 0.132), (0.04, 0.066, 0.112), (0.11, 0.064, 0.084), (0.17, 0.054, 0.066)]
SHOE_SCALE = (1.0, 1.1, 0.94)
SOLE_H = 0.026


def build_shoe(out, side, s, x):
    sfx = "R" if side > 0 else "L"
    g = SHOE_SCALE[s]
    fw = suffix(W(Foot=1.0), sfx)
    # The upper sits on a separate slab of sole, so the sole is one crisp white band.
    upper, sole = [], []
    for i, (z, hw, top) in enumerate(SHOE_RINGS):
        h = top * (g if i < 2 else 1.0) - SOLE_H
        c = (x, SOLE_H + h / 2, z * g)
        w = suffix(W(Foot=0.85, LowerLeg=0.15) if i == 1 else W(Foot=1.0), sfx)
        upper.append((c, ring_points(c, (1, 0, 0), (0, 1, 0), hw * g, h / 2, 8, 0.5, 3.0), w))
        cs = (x, SOLE_H / 2, z * g * 1.03)
        sole.append((cs, ring_points(cs, (1, 0, 0), (0, 1, 0), hw * g * 1.07, SOLE_H / 2, 8, 0.5, 5.0), fw))
    tube(out, upper, lambda b, k, c: SHOE, cap_start=((x, 0.06, -0.086 * g), fw), cap_end=((x, 0.045, 0.19 * g), fw))
    tube(out, sole, lambda b, k, c: SOLE, cap_start=((x, SOLE_H / 2, -0.094 * g), fw), cap_end=((x, SOLE_H / 2, 0.2 * g), fw))


def build_body(s):
    out = Faces()
    build_torso(out, s)
    build_neck(out, s)
    build_head(out, s)
    for side in (-1, 1):
        build_arm(out, side, s)
        build_leg(out, side, s)
    return out.faces


# ------------------------------------------------------------------------------------------------
# From faces to vertex arrays. Faces keep their own vertices (flat shading); the neutral shape
# fixes each face's winding, and the other shapes reuse it.


def normalized_weights(w):
    items = sorted(((v, BONE_INDEX[k]) for k, v in w.items() if v > 1e-4), key=lambda a: (-a[0], a[1]))[:4]
    total = sum(v for v, _ in items)
    items = [(v / total, j) for v, j in items]
    while len(items) < 4:
        items.append((0.0, 0))
    return tuple(j for _, j in items), tuple(v for v, _ in items)


def build_mesh():
    shapes = [build_body(s) for s in (NEUTRAL, STRONG, WEAK)]
    n = len(shapes[0])
    assert all(len(f) == n for f in shapes), "the shapes must share their topology"
    pos, nrm, col, jnt, wgt, idx = [], [], [], [], [], []
    deltas = [([], []), ([], [])]
    for fi in range(n):
        pts, inside, colour, weights = shapes[0][fi]
        order = list(range(len(pts)))
        # Outward must come out of the right-handed cross product reversed (see the header).
        if dot(newell(pts), sub(centroid(pts), inside)) > 0:
            order.reverse()
        normals = []
        for s in range(3):
            p = [shapes[s][fi][0][i] for i in order]
            normals.append(normalize(mul(newell(p), -1.0)))
        base = len(pos)
        for i in order:
            pos.append(pts[i])
            nrm.append(normals[0])
            col.append(colour)
            j, w = normalized_weights(weights[i])
            jnt.append(j)
            wgt.append(w)
            for t in range(2):
                deltas[t][0].append(sub(shapes[t + 1][fi][0][i], pts[i]))
                deltas[t][1].append(sub(normals[t + 1], normals[0]))
        idx += [base, base + 1, base + 2]
        if len(order) == 4:
            idx += [base, base + 2, base + 3]
    return pos, nrm, col, jnt, wgt, idx, deltas


# ------------------------------------------------------------------------------------------------
# Animation. A pose is {bone: (x, y, z) Euler degrees in the parent's axes, z applied first then
# x then y, as the engine's content reads them; "pos": Hips offset from its bind position}.
# Seen from the character: +x pitches forward (a hanging limb swings back, the spine bends
# over, the head nods), +y turns to its right, +z rolls towards its left. Clips are keyed poses
# baked at 30 frames a second through a monotone cubic, so holds stay holds and nothing overshoots.

FPS = 30
ANIMATED = [b[0] for b in BONES if b[0] not in GLOVE_BONES]


def mirror(pose):
    out = {}
    for k, v in pose.items():
        if k == "pos":
            out[k] = (-v[0], v[1], v[2])
            continue
        name = k[:-1] + ("R" if k.endswith("L") else "L") if k[-1] in "LR" and k in BONE_INDEX else k
        out[name] = (v[0], -v[1], -v[2])
    return out


def merge(*poses):
    out = {}
    for p in poses:
        for k, v in p.items():
            if k in out:
                out[k] = tuple(a + b for a, b in zip(out[k], v))
            else:
                out[k] = tuple(v)
    return out


def quat_euler(x, y, z):
    def axis(ax, deg):
        h = math.radians(deg) / 2
        q = [0.0, 0.0, 0.0, math.cos(h)]
        q[ax] = math.sin(h)
        return q

    return qmul(qmul(axis(1, y), axis(0, x)), axis(2, z))


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz]


def monotone(times, values, loop, t):
    """Monotone cubic through (times, values), periodic when loop (the last key repeats the first)."""
    n = len(times)
    if n == 1:
        return values[0]
    i = 0
    while i < n - 2 and t > times[i + 1]:
        i += 1

    def slope(j):
        return (values[j + 1] - values[j]) / (times[j + 1] - times[j])

    def tangent(j):
        if j == 0 or j == n - 1:
            if not loop:
                return 0.0
            a, b = slope(n - 2), slope(0)
        else:
            a, b = slope(j - 1), slope(j)
        if a * b <= 0:
            return 0.0
        m = (a + b) / 2
        return math.copysign(min(abs(m), 3 * abs(a), 3 * abs(b)), m)

    t0, t1 = times[i], times[i + 1]
    h = t1 - t0
    u = min(max((t - t0) / h, 0.0), 1.0)
    h00 = 2 * u ** 3 - 3 * u ** 2 + 1
    h10 = u ** 3 - 2 * u ** 2 + u
    h01 = -2 * u ** 3 + 3 * u ** 2
    h11 = u ** 3 - u ** 2
    return h00 * values[i] + h10 * h * tangent(i) + h01 * values[i + 1] + h11 * h * tangent(i + 1)


def bake(keys, length, loop, planted):
    """Samples of every animated bone's rotation and the Hips position, FPS a second.

    Keys are grounded, but what lies between them is not: every sample is lifted out of the floor,
    and a planted clip (no jumps in it) is also pulled down onto it, so no foot or knee ever
    sinks or floats."""
    keys = sorted(keys, key=lambda k: k[0])
    if loop:
        assert keys[0][0] == 0.0, "a loop starts with a key at 0"
        keys = keys + [(length, keys[0][1])]
    times = [k[0] for k in keys]
    frames = max(1, int(round(length * FPS)))
    # The keys' own times are sampled too: an impact between two frames would otherwise be
    # blended away and never shown whole.
    samples = sorted(set([round(length * i / frames, 6) for i in range(frames + 1)] + [round(t, 6) for t in times]))
    rot = {}
    for bone in ANIMATED:
        comps = [[k[1].get(bone, (0, 0, 0))[c] for k in keys] for c in range(3)]
        track = []
        for t in samples:
            e = [monotone(times, comps[c], loop, t) for c in range(3)]
            q = quat_euler(*e)
            if track and sum(a * b for a, b in zip(track[-1], q)) < 0:
                q = [-a for a in q]
            track.append(q)
        rot[bone] = track
    comps = [[k[1].get("pos", (0, 0, 0))[c] for k in keys] for c in range(3)]
    hips = BIND["Hips"]
    pos = [tuple(hips[c] + monotone(times, comps[c], loop, t) for c in range(3)) for t in samples]
    for i in range(len(samples)):
        low = contact_height(world_from({b: rot[b][i] for b in ANIMATED}, pos[i]))
        if planted or low < 0:
            pos[i] = (pos[i][0], pos[i][1] - low, pos[i][2])
    return samples, rot, pos


def nlerp(a, b, u):
    q = [x + (y - x) * u for x, y in zip(a, b)]
    n = math.sqrt(sum(x * x for x in q))
    return [x / n for x in q]


def reduce_keys(times, values, close):
    """Drops keys the engine's interpolation would rebuild anyway."""
    kept = [0]
    a = 0
    while a < len(times) - 1:
        b = a + 1
        while b + 1 < len(times):
            c = b + 1
            if all(close(values[m], values[a], values[c], (times[m] - times[a]) / (times[c] - times[a])) for m in range(a + 1, c)):
                b = c
            else:
                break
        kept.append(b)
        a = b
    return [times[i] for i in kept], [values[i] for i in kept]


def quat_close(m, a, c, u):
    q = nlerp(a, c, u)
    d = abs(sum(x * y for x, y in zip(q, m)))
    return 2 * math.degrees(math.acos(min(1.0, d))) < 0.25


def pos_close(m, a, c, u):
    return all(abs(m[i] - (a[i] + (c[i] - a[i]) * u)) < 0.0008 for i in range(3))


# --- posing helpers -----------------------------------------------------------------------------
# Forward kinematics over the bind skeleton, so poses can be grounded (the supporting sole on
# y = 0) and punches aimed (the glove's centre at a point) instead of guessed.


def qrot(q, v):
    x, y, z, w = q
    ix = w * v[0] + y * v[2] - z * v[1]
    iy = w * v[1] + z * v[0] - x * v[2]
    iz = w * v[2] + x * v[1] - y * v[0]
    iw = -x * v[0] - y * v[1] - z * v[2]
    return (ix * w - iw * x - iy * z + iz * y, iy * w - iw * y - iz * x + ix * z, iz * w - iw * z - ix * y + iy * x)


def world_from(rotations, hips):
    """Model-space (rotation, position) of every bone, from local rotations as quaternions and
    the Hips position."""
    out = {}
    for name, parent, _ in BONES:
        q = rotations.get(name, [0.0, 0.0, 0.0, 1.0])
        if parent is None:
            out[name] = (q, hips)
        else:
            pq, pt = out[parent]
            out[name] = (qmul(pq, q), add(pt, qrot(pq, local_translation(name))))
    return out


def world_pose(pose):
    """Model-space (rotation, position) of every bone in a pose."""
    return world_from({n: quat_euler(*pose.get(n, (0, 0, 0))) for n in BONE_INDEX}, add(BIND["Hips"], pose.get("pos", (0, 0, 0))))


def bone_point(w, bone, model_point):
    """Where a point of the bind mesh goes in the pose."""
    q, t = w[bone]
    return add(t, qrot(q, sub(model_point, BIND[bone])))


def sole_height(w, s):
    # The shoe's heel and toe at the ground line, as the bind pose has them.
    x = BIND["Foot" + s][0]
    return min(bone_point(w, "Foot" + s, (x, 0.0, z))[1] for z in (-0.07, 0.165))


KNEE_RADIUS = 0.055


def contact_height(w):
    """How far the lowest of the soles and knees is above the ground."""
    return min(min(sole_height(w, s), w["LowerLeg" + s][1][1] - KNEE_RADIUS) for s in "LR")


def ground(pose, feet="LR"):
    """The pose with the Hips raised or lowered until the lower of `feet` stands on y = 0."""
    w = world_pose(pose)
    low = min(sole_height(w, s) for s in feet)
    out = dict(pose)
    p = pose.get("pos", (0, 0, 0))
    out["pos"] = (p[0], p[1] - low, p[2])
    return out


def reach(pose, s, target, upper=None, fore=None):
    """The pose with arm `s` (L or R) bent so the glove's centre is at `target` (model space),
    starting from the given upper-arm and forearm angles: coordinate descent, deterministic, and
    it stays near the start, so neighbouring keys stay alike."""
    p = [*(upper or pose.get("UpperArm" + s, (0, 0, 0))), (fore or pose.get("ForeArm" + s, (0, 0, 0)))[0]]
    start = list(p)

    def cost(v):
        trial = dict(pose)
        trial["UpperArm" + s] = (v[0], v[1], v[2])
        trial["ForeArm" + s] = (v[3], 0.0, 0.0)
        g = world_pose(trial)["Glove" + s][1]
        d = sub(g, target)
        # A centimetre off costs as much as ten degrees away from the start: close is enough,
        # a contortion is not.
        return dot(d, d) + 1e-6 * sum((a - b) ** 2 for a, b in zip(v, start))

    best = cost(p)
    for step in (16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25):
        for _ in range(60):
            improved = False
            for i in range(4):
                for sgn in (1, -1):
                    v = list(p)
                    v[i] += sgn * step
                    if i == 3 and not -150 <= v[3] <= 0:
                        continue  # an elbow bends one way
                    c = cost(v)
                    if c < best - 1e-12:
                        p, best, improved = v, c, True
            if not improved:
                break
    out = dict(pose)
    out["UpperArm" + s] = tuple(round(a, 2) for a in p[:3])
    out["ForeArm" + s] = (round(p[3], 2), 0.0, 0.0)
    miss = length(sub(world_pose(out)["Glove" + s][1], target))
    if miss > 0.05:
        raise RuntimeError("the %s glove misses its target %s by %.2f: start it nearer" % (s, target, miss))
    return out


def chest_point(pose, model_point):
    """A point that moves with the chest: where `model_point` of the bind pose goes in `pose`."""
    return bone_point(world_pose(pose), "Chest", model_point)


def P(**kw):
    return {k: tuple(float(x) for x in v) for k, v in kw.items()}


def both(pose_r):
    """A right-side pose and its mirror on the left, for symmetric stances."""
    return merge(pose_r, mirror({k: v for k, v in pose_r.items() if k[-1] == "R"}))


ARM_PARTS = ("UpperArm", "ForeArm", "Hand", "Shoulder")


def arms_of(pose):
    return {k: v for k, v in pose.items() if k.startswith(ARM_PARTS)}


def without_arms(pose):
    return {k: v for k, v in pose.items() if not k.startswith(ARM_PARTS)}


# --- poses --------------------------------------------------------------------------------------
# Targets are in model space: the character stands at the origin facing +z, an opponent's chin is
# about 0.7 in front of it at y 1.5.

CHIN_GUARD = 1.43

# A boxer's stance: knees soft, a slight crouch, fists up by the chin, elbows in.
_stance = merge(P(Spine=(6, 0, 0), Chest=(4, 0, 0), Head=(-9, 0, 0), HandL=(10, 0, 0), HandR=(10, 0, 0)),
                both(P(UpperLegR=(-10, 0, -3), LowerLegR=(18, 0, 0), FootR=(-8, 0, 0), ShoulderR=(0, 0, 3))))
_stance = ground(_stance)
GUARD = reach(reach(_stance, "L", (-0.135, CHIN_GUARD, 0.27), (-25, 25, 12), (-125, 0, 0)), "R", (0.135, CHIN_GUARD, 0.27), (-25, -25, -12),
              (-125, 0, 0))


GUARD_FIST = {"L": (-0.135, CHIN_GUARD, 0.27), "R": (0.135, CHIN_GUARD, 0.27)}


def guarded(pose, left=True, right=True):
    """A pose whose torso moved, with the fists brought back to the chin: the guard rides on the
    chest, so a twist or a bend carries it along. A target instead of True puts that fist there."""
    for s, want in (("L", left), ("R", right)):
        if want is True:
            want = chest_point(pose, GUARD_FIST[s])
        if want:
            pose = reach(pose, s, want, GUARD["UpperArm" + s], GUARD["ForeArm" + s])
    return pose


def bob(pose, knee):
    """The pose sunk onto softer knees, feet still flat on the ground."""
    return ground(merge(pose, both(P(UpperLegR=(-knee / 2, 0, 0), LowerLegR=(knee, 0, 0), FootR=(-knee / 2, 0, 0)))))


# Relaxed stance, arms hanging with a slight bend.
STAND = ground(merge(both(P(UpperArmR=(-4, 0, 3), ForeArmR=(-14, 0, 0))), P(Chest=(-2, 0, 0))))

# Run cycle: the left foot's contact, settle, push and flight; the right half mirrors it.
RUN_TORSO = P(Spine=(9, 0, 0), Chest=(4, 0, 0), Head=(-10, 0, 0))
RUN_CONTACT = P(UpperLegL=(-30, 0, 0), LowerLegL=(14, 0, 0), FootL=(-8, 0, 0),
                UpperLegR=(24, 0, 0), LowerLegR=(72, 0, 0), FootR=(22, 0, 0),
                UpperArmL=(36, 0, -4), ForeArmL=(-62, 0, 0), UpperArmR=(-44, -10, 6), ForeArmR=(-96, 0, 0),
                Hips=(0, 8, 0), Chest=(0, -11, 0), Head=(0, 4, 0), pos=(-0.008, 0, 0))
RUN_DOWN = P(UpperLegL=(-10, 0, 0), LowerLegL=(30, 0, 0), FootL=(0, 0, 0),
             UpperLegR=(-6, 0, 0), LowerLegR=(104, 0, 0), FootR=(18, 0, 0),
             UpperArmL=(18, 0, -4), ForeArmL=(-72, 0, 0), UpperArmR=(-24, -6, 6), ForeArmR=(-90, 0, 0),
             Hips=(0, 4, 0), Chest=(0, -5, 0), Head=(0, 2, 0), pos=(-0.01, 0, 0))
RUN_PUSH = P(UpperLegL=(22, 0, 0), LowerLegL=(16, 0, 0), FootL=(28, 0, 0),
             UpperLegR=(-48, 0, 0), LowerLegR=(82, 0, 0), FootR=(2, 0, 0),
             UpperArmL=(-30, -6, -6), ForeArmL=(-92, 0, 0), UpperArmR=(28, 0, 4), ForeArmR=(-66, 0, 0),
             Hips=(0, -5, 0), Chest=(0, 8, 0), Head=(0, -3, 0), pos=(-0.004, 0, 0))
RUN_FLIGHT = P(UpperLegL=(30, 0, 0), LowerLegL=(50, 0, 0), FootL=(24, 0, 0),
               UpperLegR=(-40, 0, 0), LowerLegR=(44, 0, 0), FootR=(-4, 0, 0),
               UpperArmL=(-42, -10, -6), ForeArmL=(-96, 0, 0), UpperArmR=(36, 0, 4), ForeArmR=(-62, 0, 0),
               Hips=(0, -8, 0), Chest=(0, 11, 0), Head=(0, -4, 0), pos=(0.0, 0, 0))
# Grounded on the stance foot; in flight the body rides this much above the ground.
RUN_FLIGHT_LIFT = 0.045


def run_half(extra=None, arms=None):
    """The left-foot half of the run as (time, pose) keys: each key grounded on its stance foot
    with the extra layer (a lean) and arms (a guard) applied first."""
    keys = []
    for t, p, feet in ((0.15, RUN_CONTACT, "L"), (0.225, RUN_DOWN, "L"), (0.30, RUN_PUSH, "L"), (0.375, RUN_FLIGHT, None)):
        pose = merge(RUN_TORSO, p, extra or {})
        if arms is not None:
            pose = merge(without_arms(pose), arms(t))
        if feet:
            pose = ground(pose, feet)
        else:
            pose = ground(pose, "LR")
            pose["pos"] = add(pose["pos"], (0, RUN_FLIGHT_LIFT, 0))
        keys.append((t, pose))
    return keys


def run_keys(extra=None, arms=None, extra_right=None):
    """The whole run: the left half and its mirror half a cycle later. A lean that is not
    symmetric gives its own layer for the right half; arms(t) is asked for every key's own time."""
    keys = run_half(extra, arms)
    right = run_half(mirror(extra_right if extra_right is not None else (extra or {})),
                     (lambda t: mirror(arms(round(t + 0.3, 6)))) if arms else None)
    keys += [(round((t + 0.3) % 0.6, 6), mirror(p)) for t, p in right]
    return sorted(keys, key=lambda k: k[0])


def guard_arms(t):
    # Fists bob with the stride, opposite to the legs.
    phase = math.sin(2 * math.pi * (t - 0.15) / 0.6)
    return merge(arms_of(GUARD), P(UpperArmL=(8 * phase, 0, 0), UpperArmR=(-8 * phase, 0, 0)))


def jab_pose(extra=None):
    """Left jab at full stretch: the chest turns the left shoulder in behind it."""
    body = ground(merge(GUARD, P(Chest=(0, 20, 0), Spine=(2, 8, 0), Head=(0, -22, 0), ShoulderL=(0, 12, 0), HandL=(-20, 0, 0), pos=(0, -0.02, 0.06)),
                        extra or {}))
    return guarded(reach(body, "L", (-0.02, 1.48, 0.86), (-85, 5, 5), (-8, 0, 0)), left=False)


def clips():
    c = {}
    # Idle: breathing, a slow weight shift.
    idle_in = STAND
    idle_out = ground(merge(STAND, P(Chest=(-2.5, 0, 1), Spine=(0, 0, 1), UpperArmL=(-2, 0, -4), UpperArmR=(-2, 0, 4), Head=(2, 0, -1),
                                     Hips=(0, 0, -1.5), pos=(0.006, 0, 0))))
    c["Idle"] = (2.0, True, [(0.0, idle_in), (1.0, idle_out)])
    c["Run"] = (0.6, True, run_keys())

    # Punch1, left jab: a small load, the arm snaps out (impact 0.22), back to guard.
    jab = jab_pose()
    jab_hold = merge(jab, P(UpperArmL=(3, 0, 0), pos=(0, 0, -0.005)))
    c["Punch1"] = (0.5, False, [
        (0.0, GUARD),
        (0.1, guarded(ground(merge(GUARD, P(Chest=(0, -8, 0), Spine=(0, -3, 0), Head=(0, 11, 0), pos=(0, -0.01, -0.01)))))),
        (0.22, jab),
        (0.29, jab_hold),
        (0.5, GUARD),
    ])
    # Punch2, right cross: the hips turn it through (impact 0.27).
    cross_body = ground(merge(GUARD, P(Hips=(0, -12, 0), Spine=(6, -10, 0), Chest=(2, -20, 0), Neck=(0, 16, 0), Head=(0, 26, 0), ShoulderR=(0, -12, 0),
                                       HandR=(-20, 0, 0), UpperLegR=(8, 0, 0), FootR=(16, 0, 0), pos=(0, -0.03, 0.08))))
    cross = guarded(reach(cross_body, "R", (0.02, 1.48, 0.92), (-85, -5, -5), (-8, 0, 0)), right=False)
    c["Punch2"] = (0.6, False, [
        (0.0, GUARD),
        (0.13, guarded(ground(merge(GUARD, P(Hips=(0, 6, 0), Chest=(0, 10, 0), Head=(0, -14, 0), pos=(0, -0.015, -0.015)))))),
        (0.27, cross),
        (0.35, merge(cross, P(UpperArmR=(3, 0, 0), pos=(0, 0, -0.005)))),
        (0.6, GUARD),
    ])
    # Punch3, left hook: the elbow comes up level and the body swings it round (impact 0.31).
    hook_load = guarded(ground(merge(GUARD, P(Hips=(0, -6, 0), Spine=(4, -8, 0), Chest=(0, -16, 0), Head=(0, 26, 0), pos=(0, -0.04, 0)))),
                        left=(-0.3, 1.42, 0.2))
    hook_body = ground(merge(GUARD, P(Hips=(0, 10, 0), Spine=(4, 12, 0), Chest=(0, 24, 0), Neck=(0, -16, 0), Head=(0, -22, 0), ShoulderL=(0, 4, -10),
                                      HandL=(0, 0, 0), pos=(0, -0.05, 0.04))))
    hook = guarded(reach(hook_body, "L", (0.06, 1.5, 0.52), (-20, 60, -75), (-95, 0, 0)), left=False)
    c["Punch3"] = (0.7, False, [
        (0.0, GUARD),
        (0.16, hook_load),
        (0.31, hook),
        (0.4, merge(hook, P(Chest=(0, 3, 0)))),
        (0.7, GUARD),
    ])
    # The player's punch: a big right straight thrown on the run, fully out at 0.25.
    run_start = ground(merge(RUN_TORSO, RUN_PUSH), "L")
    pp_load = ground(merge(RUN_TORSO, P(Chest=(0, 24, 0), Spine=(4, 8, 0), Head=(0, -20, 0), UpperLegL=(-20, 0, 0), LowerLegL=(30, 0, 0),
                                        UpperLegR=(10, 0, 0), LowerLegR=(40, 0, 0), FootR=(10, 0, 0), pos=(0, 0, -0.02))))
    pp_load = guarded(reach(pp_load, "R", (0.3, 1.25, -0.05), (30, 0, 10), (-120, 0, 0)), right=False)
    pp_body = ground(merge(RUN_TORSO, P(Hips=(0, -12, 0), Spine=(10, -12, 0), Chest=(0, -24, 0), Neck=(0, 18, 0), Head=(0, 22, 0), ShoulderR=(0, -14, 0),
                                        HandR=(-20, 0, 0), UpperLegL=(-34, 0, 0), LowerLegL=(24, 0, 0), FootL=(-6, 0, 0), UpperLegR=(26, 0, 0),
                                        LowerLegR=(30, 0, 0), FootR=(24, 0, 0), pos=(0, 0, 0.08))), "L")
    pp = guarded(reach(pp_body, "R", (0.02, 1.42, 0.98), (-85, -5, -5), (-6, 0, 0)), right=False)
    c["PlayerPunch"] = (0.6, False, [
        (0.0, run_start),
        (0.12, pp_load),
        (0.25, pp),
        (0.34, merge(pp, P(UpperArmR=(3, 0, 0), pos=(0, 0, -0.005)))),
        (0.6, run_start),
    ])
    # Stumble: the blow lands at 0, head and chest snap back, two steps back, steady again.
    c["Stumble"] = (1.0, False, [
        (0.0, STAND),
        (0.08, ground(merge(STAND, P(Spine=(-16, 0, 4), Chest=(-14, 8, 0), Head=(-30, 10, 6), UpperArmL=(-20, 0, -50), ForeArmL=(-40, 0, 0),
                                     UpperArmR=(-30, 0, 44), ForeArmR=(-50, 0, 0), UpperLegL=(-16, 0, 0), LowerLegL=(10, 0, 0), pos=(0, 0, -0.05))), "R")),
        (0.3, ground(merge(STAND, P(Spine=(-10, 0, 3), Chest=(-8, 4, 0), Head=(-14, 6, 4), UpperArmL=(-10, 0, -34), ForeArmL=(-30, 0, 0),
                                    UpperArmR=(-16, 0, 30), ForeArmR=(-40, 0, 0), UpperLegL=(18, 0, 0), LowerLegL=(40, 0, 0), FootL=(10, 0, 0),
                                    UpperLegR=(-22, 0, 0), LowerLegR=(20, 0, 0), pos=(0, 0, -0.2))), "R")),
        (0.55, ground(merge(STAND, P(Spine=(8, 0, -2), Chest=(4, -4, 0), Head=(6, -4, 0), UpperArmL=(-8, 0, -16), ForeArmL=(-30, 0, 0),
                                     UpperArmR=(-8, 0, 14), ForeArmR=(-30, 0, 0), UpperLegL=(-10, 0, 0), LowerLegL=(30, 0, 0), UpperLegR=(14, 0, 0),
                                     LowerLegR=(40, 0, 0), FootR=(10, 0, 0), pos=(0, 0, -0.14))), "L")),
        (0.8, ground(merge(STAND, P(Spine=(4, 0, 0), Chest=(2, 0, 0), UpperLegL=(-4, 0, 0), LowerLegL=(8, 0, 0), pos=(0, 0, -0.04))))),
        (1.0, STAND),
    ])
    # The finisher: sink and load (to 0.62), explode up through the uppercut (lands 0.72), hold,
    # settle.
    load = ground(P(Hips=(0, 26, 0), Spine=(22, 14, 0), Chest=(10, 18, -6), Neck=(-10, -10, 0), Head=(-20, -20, 0), ShoulderR=(0, 0, -6),
                    HandR=(0, 0, 0), HandL=(10, 0, 0), UpperLegL=(-44, 0, -6), LowerLegL=(70, 0, 0), FootL=(-26, 0, 0), UpperLegR=(-10, 0, 8),
                    LowerLegR=(62, 0, 0), FootR=(-16, 0, 0), pos=(0, 0, -0.04)))
    load = guarded(reach(load, "R", (0.32, 0.95, -0.05), (30, 0, 12), (-110, 0, 0)), right=False)
    sink = merge(load, P(pos=(0, 0.03, 0.005)))
    strike = ground(P(Hips=(0, -16, 0), Spine=(-8, -14, 0), Chest=(-10, -20, 4), Neck=(-6, 14, 0), Head=(-16, 16, 0), ShoulderR=(0, -10, 18),
                      HandR=(-10, 0, 0), HandL=(10, 0, 0), UpperLegL=(-16, 0, -4), LowerLegL=(10, 0, 0), FootL=(-4, 0, 0), UpperLegR=(12, 0, 4),
                      LowerLegR=(20, 0, 0), FootR=(30, 0, 0), pos=(0, 0, 0.06)))
    strike = guarded(reach(strike, "R", (0.03, 1.8, 0.5), (-120, -20, -6), (-75, 0, 0)), right=False)
    c["FinishPunch"] = (1.2, False, [
        (0.0, GUARD),
        (0.42, sink),
        (0.62, load),
        (0.72, strike),
        (0.9, merge(strike, P(UpperArmR=(4, 0, 0), ForeArmR=(-6, 0, 0)))),
        (1.2, GUARD),
    ])
    # Victory: the right fist pumps to the sky, the left clenched at the side, a little hop.
    pump_up = P(UpperArmR=(-165, -5, 14), ForeArmR=(-20, 0, 0), HandR=(-10, 0, 0), ShoulderR=(0, 0, 10),
                UpperArmL=(-10, 20, 6), ForeArmL=(-100, 0, 0), Chest=(-10, -6, 4), Spine=(-4, 0, 0), Head=(-22, -8, 0), pos=(0, 0.05, 0))
    pump_down = ground(P(UpperArmR=(-100, -10, 14), ForeArmR=(-125, 0, 0), HandR=(0, 0, 0), ShoulderR=(0, 0, 2),
                         UpperArmL=(-10, 20, 6), ForeArmL=(-100, 0, 0), Chest=(-4, -4, 2), Spine=(0, 0, 0), Head=(-10, -4, 0),
                         UpperLegL=(-12, 0, 0), LowerLegL=(24, 0, 0), FootL=(-12, 0, 0), UpperLegR=(-12, 0, 0), LowerLegR=(24, 0, 0), FootR=(-12, 0, 0)))
    pump_up["pos"] = add(ground(pump_up)["pos"], (0, 0.05, 0))
    c["Victory"] = (1.0, True, [(0.0, pump_down), (0.25, pump_up), (0.5, pump_down), (0.75, pump_up)])
    # Defeat: the knees go, it sinks onto them and hangs its head; the last pose holds.
    kneel = P(UpperLegL=(-8, 0, -6), LowerLegL=(96, 0, 0), FootL=(50, 0, 0), UpperLegR=(-4, 0, 6), LowerLegR=(94, 0, 0),
              FootR=(50, 0, 0), Spine=(24, 0, 0), Chest=(16, 0, 0), Neck=(14, 0, 0), Head=(28, 0, 0),
              ShoulderL=(0, 0, -6), ShoulderR=(0, 0, 6), UpperArmL=(-6, 0, 4), ForeArmL=(-20, 0, 0), UpperArmR=(-6, 0, -4),
              ForeArmR=(-20, 0, 0), pos=(0, -0.44, -0.02))
    c["Defeat"] = (1.6, False, [
        (0.0, STAND),
        (0.3, ground(merge(STAND, P(Spine=(-6, 0, 0), Head=(-10, 0, 0), UpperLegL=(-20, 0, 0), LowerLegL=(40, 0, 0), FootL=(-20, 0, 0),
                                    UpperLegR=(-20, 0, 0), LowerLegR=(40, 0, 0), FootR=(-20, 0, 0))))),
        (0.8, merge(kneel, P(Spine=(-8, 0, 0), Head=(-10, 0, 0), pos=(0, 0.02, 0)))),
        (1.6, kneel),
    ])

    # The glove runner. It punches what is in its way without breaking stride: a jab as the
    # left foot lands, a cross as the right one does, on the run's own legs.
    c["Running"] = (0.6, True, run_keys(arms=guard_arms))

    def punch_on_the_run(t, pose):
        if abs(t - 0.15) < 1e-6:
            body = merge(pose, P(Chest=(0, 30, 0), Head=(0, -24, 0), ShoulderL=(0, 12, 0), HandL=(-20, 0, 0)))
            return reach(body, "L", (-0.02, 1.38, 0.78), (-90, 0, 0), (-10, 0, 0))
        if abs(t - 0.45) < 1e-6:
            body = merge(pose, P(Chest=(0, -30, 0), Head=(0, 24, 0), ShoulderR=(0, -12, 0), HandR=(-20, 0, 0)))
            return reach(body, "R", (0.02, 1.38, 0.78), (-90, 0, 0), (-10, 0, 0))
        return pose

    c["Boxing"] = (0.6, True, [(t, punch_on_the_run(t, p)) for t, p in run_keys(arms=guard_arms)])
    walk_contact = ground(P(UpperLegL=(-24, 0, 0), LowerLegL=(4, 0, 0), FootL=(-12, 0, 0), UpperLegR=(14, 0, 0), LowerLegR=(10, 0, 0),
                            FootR=(12, 0, 0), UpperArmL=(18, 0, -3), ForeArmL=(-16, 0, 0), UpperArmR=(-18, 0, 3), ForeArmR=(-30, 0, 0),
                            Hips=(0, 5, 0), Chest=(0, -6, 0)))
    walk_pass = ground(P(UpperLegL=(0, 0, 0), LowerLegL=(6, 0, 0), UpperLegR=(-16, 0, 0), LowerLegR=(46, 0, 0), FootR=(4, 0, 0),
                         UpperArmL=(0, 0, -3), ForeArmL=(-20, 0, 0), UpperArmR=(0, 0, 3), ForeArmR=(-20, 0, 0)), "L")
    c["Walk"] = (1.0, True, [(0.0, walk_contact), (0.25, walk_pass), (0.5, mirror(walk_contact)), (0.75, mirror(walk_pass))])
    c["IdleBoxing"] = (0.8, True, [(0.0, GUARD), (0.4, guarded(bob(GUARD, 14)))])
    # The boss fight's punches, one a tap: a step out to that side, the body leaning over it, and
    # that fist driven into the boss's middle (impact 0.18).
    side_load = guarded(ground(merge(GUARD, P(Chest=(0, -10, 0), Spine=(0, -4, 0), Head=(0, 12, 0), pos=(0, -0.01, 0)))))
    side_body = ground(merge(GUARD, P(Hips=(0, 8, 6), Spine=(4, 8, 8), Chest=(0, 16, 4), Head=(0, -20, -10), ShoulderL=(0, 10, 0),
                                      HandL=(-20, 0, 0), UpperLegL=(-6, 0, -10), FootL=(0, 0, 8), UpperLegR=(0, 0, -4), pos=(-0.08, -0.03, 0.05))))
    side_hit = guarded(reach(side_body, "L", (-0.06, 1.38, 0.82), (-85, 5, 5), (-8, 0, 0)), left=False)
    left_keys = [(0.0, GUARD), (0.07, side_load), (0.18, side_hit), (0.25, merge(side_hit, P(UpperArmL=(3, 0, 0)))), (0.45, GUARD)]
    c["Left"] = (0.45, False, left_keys)
    c["Right"] = (0.45, False, [(t, mirror(p)) for t, p in left_keys])
    c["Hit"] = (0.5, False, [
        (0.0, GUARD),
        (0.08, guarded(ground(merge(GUARD, P(Chest=(0, -6, 0), Head=(0, 8, 0)))))),
        (0.2, jab),
        (0.27, jab_hold),
        (0.5, GUARD),
    ])
    return c


# Clips that leave the ground: the run's flight, the fist pump's hop.
AIRBORNE = {"Run", "Running", "Boxing", "Victory"}

CLIP_ORDER = ["Idle", "Run", "Punch1", "Punch2", "Punch3", "PlayerPunch", "Stumble", "FinishPunch", "Victory", "Defeat",
              "Running", "Boxing", "Walk", "IdleBoxing", "Left", "Right", "Hit"]

# Clip files: file name, model clip, loop, events. Event times are where the poses above put the
# footfall or the impact.
CLIP_FILES = [
    ("idle", "Idle", True, []),
    ("run", "Run", True, [(0.15, "TriggerSound"), (0.45, "TriggerSound")]),
    ("punch1", "Punch1", False, []),
    ("punch2", "Punch2", False, []),
    ("punch3", "Punch3", False, []),
    ("player_punch", "PlayerPunch", False, [(0.25, "EnemyHit")]),
    ("stumble", "Stumble", False, []),
    # The finisher's moments for the scene to wire: the wind-up begins, it peaks, the uppercut
    # lands (first, then fourth), and the follow-through is done.
    ("finish_punch", "FinishPunch", False, [(0.1, "InvokeSecond"), (0.62, "InvokeThird"), (0.72, "InvokeFirst"),
                                            (0.72, "InvokeFourth"), (1.0, "InvokeFifth")]),
    ("victory", "Victory", True, []),
    ("defeat", "Defeat", False, []),
    ("running", "Running", True, []),
    ("boxing", "Boxing", True, []),
    ("walk", "Walk", True, []),
    ("idle_boxing", "IdleBoxing", True, []),
    ("left", "Left", False, []),
    ("right", "Right", False, []),
    ("hit", "Hit", False, []),
]


def anim(name):
    return "anims/%s.json" % name


def state(name, clip, **kw):
    s = {"name": name, "clip": anim(clip)}
    s.update(kw)
    return s


def trig(name):
    return {"name": name, "type": "trigger"}


def go(frm, to, param=None, duration=0.1, exit_time=None, also=(), again=False):
    """A transition on a trigger or a bool that holds (param), with more bools that must read
    as given (also: (name, value) pairs)."""
    t = {"from": frm, "to": to}
    conditions = ([{"param": param}] if param else []) + [{"param": n, "equals": v} for n, v in also]
    if conditions:
        t["conditions"] = conditions
    if again:
        t["canTransitionToSelf"] = True
    if exit_time is not None:
        t["exitTime"] = exit_time
    t["duration"] = duration
    return t


def controllers():
    player = {
        "type": "AnimatorController",
        "parameters": [trig(n) for n in ("Start", "Punch", "Stumble", "FinishPunch", "Victory", "Defeat")],
        "states": [state("Idle", "idle", default=True), state("Run", "run"), state("Punch", "player_punch"), state("Stumble", "stumble"),
                   state("FinishPunch", "finish_punch"), state("Victory", "victory"), state("Defeat", "defeat")],
        "transitions": [
            go("Idle", "Run", "Start", 0.15),
            go("Run", "Punch", "Punch", 0.05),
            # A second win before the first punch is done throws the next one at once.
            go("Punch", "Punch", "Punch", 0.05),
            go("Stumble", "Punch", "Punch", 0.05),
            go("Punch", "Run", exit_time=0.85, duration=0.12),
            go("Run", "Stumble", "Stumble", 0.05),
            go("Punch", "Stumble", "Stumble", 0.05),
            go("Stumble", "Run", exit_time=0.9, duration=0.12),
            go("*", "FinishPunch", "FinishPunch", 0.1),
            go("FinishPunch", "Victory", exit_time=1.0, duration=0.15),
            go("*", "Victory", "Victory", 0.15),
            go("*", "Defeat", "Defeat", 0.1),
        ],
    }
    enemy = {
        "type": "AnimatorController",
        "parameters": [trig("Victory"), trig("Defeat")],
        "states": [state("Idle", "idle_boxing", default=True), state("Punch1", "punch1"), state("Punch2", "punch2"), state("Punch3", "punch3"),
                   state("Victory", "victory"), state("Defeat", "defeat")],
        "transitions": [go("Punch%d" % i, "Idle", exit_time=0.95, duration=0.1) for i in (1, 2, 3)]
        + [go("*", "Victory", "Victory", 0.15), go("*", "Defeat", "Defeat", 0.1)],
    }
    champ = {
        "type": "AnimatorController",
        "parameters": [trig("FinishPunch"), trig("Victory"), trig("Defeat")],
        "states": [state("Idle", "idle_boxing", default=True), state("FinishPunch", "stumble"), state("Victory", "victory"),
                   state("Defeat", "defeat")],
        "transitions": [go("*", "FinishPunch", "FinishPunch", 0.05), go("*", "Victory", "Victory", 0.15), go("*", "Defeat", "Defeat", 0.1)],
    }
    # The glove runner's game code holds bools for its phases (Running, Boxing, Victory, Walk,
    # IdleBoxing) and fires triggers for the boss fight's punches (Left, Right) and for the boss
    # taking one (Hit). The phases follow one another, so most transitions start from a named
    # state: an any-state one on a held bool would cut a punch short.
    glove_states = [("IdleBoxing", "idle_boxing"), ("Running", "running"), ("Boxing", "boxing"), ("Victory", "victory"), ("Walk", "walk"),
                    ("Left", "left"), ("Right", "right"), ("Hit", "hit")]
    gloves = {
        "type": "AnimatorController",
        "parameters": [{"name": n, "type": "bool", "default": False} for n in ("Running", "Boxing", "Victory", "Walk", "IdleBoxing")]
        + [trig(n) for n in ("Left", "Right", "Hit")],
        "states": [state(n, f, **({"default": True} if n == "IdleBoxing" else {})) for n, f in glove_states],
        "transitions": [
            go("IdleBoxing", "Running", "Running", 0.15),
            go("Running", "Boxing", "Boxing", 0.1),
            go("Boxing", "Running", duration=0.15, also=[("Boxing", False)]),
            go("*", "Victory", "Victory", 0.15),
            go("Victory", "Walk", "Walk", 0.15, also=[("Victory", False)]),
            go("Walk", "IdleBoxing", "IdleBoxing", 0.15, also=[("Walk", False)]),
            go("IdleBoxing", "Left", "Left", 0.05),
            go("IdleBoxing", "Right", "Right", 0.05),
            go("Left", "Right", "Right", 0.05),
            go("Right", "Left", "Left", 0.05),
            go("Left", "IdleBoxing", exit_time=0.9, duration=0.1),
            go("Right", "IdleBoxing", exit_time=0.9, duration=0.1),
            go("*", "Hit", "Hit", 0.05, again=True),
            go("Hit", "IdleBoxing", exit_time=0.95, duration=0.1),
        ],
    }
    return {"PlayerAnimator": player, "EnemyAnimator": enemy, "ChampAnimator": champ, "GloveRunnerAnimator": gloves}


# ------------------------------------------------------------------------------------------------
# glTF assembly.


class Blob:
    # Vertex data gets a buffer view per attribute. Everything else (inverse binds, animation
    # keys) lies packed in one shared view, and identical arrays are stored once: the many clips
    # repeat key times and poses, and every view and accessor is JSON the engine parses at start.
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []
        self.packed = bytearray()
        self.packed_accessors = []
        self.seen = {}

    def view(self, raw, target=None):
        while len(self.data) % 4:
            self.data.append(0)
        v = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(raw)}
        if target:
            v["target"] = target
        self.data.extend(raw)
        self.views.append(v)
        return len(self.views) - 1

    def accessor(self, values, fmt, ctype, atype, target=None, bounds=False, normalized=False):
        raw = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, (tuple, list)) else (v,))) for v in values)
        key = (raw, ctype, atype, bounds, normalized)
        if target is None and key in self.seen:
            return self.seen[key]
        if target is None:
            while len(self.packed) % 4:
                self.packed.append(0)
            a = {"bufferView": None, "byteOffset": len(self.packed)}
            self.packed.extend(raw)
            self.packed_accessors.append(a)
        else:
            a = {"bufferView": self.view(raw, target)}
        a.update({"componentType": ctype, "count": len(values), "type": atype})
        if normalized:
            a["normalized"] = True
        if bounds:
            vals = [v if isinstance(v, (tuple, list)) else (v,) for v in values]
            # Bounds of the float32 values as stored, so validators agree with them exactly.
            vals = [struct.unpack("<%df" % len(v), struct.pack("<%df" % len(v), *v)) for v in vals]
            a["min"] = [min(v[k] for v in vals) for k in range(len(vals[0]))]
            a["max"] = [max(v[k] for v in vals) for k in range(len(vals[0]))]
        self.accessors.append(a)
        if target is None:
            self.seen[key] = len(self.accessors) - 1
        return len(self.accessors) - 1

    def finish(self):
        # The shared view goes last, once its length is known.
        if self.packed_accessors:
            index = self.view(bytes(self.packed))
            for a in self.packed_accessors:
                a["bufferView"] = index
        return bytes(self.data)


FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125
ARRAY, ELEMENTS = 34962, 34963


def r6(x):
    # Rounded before packing, so the file does not depend on the last bits of the maths library.
    return round(x, 6)


def t6(v):
    return tuple(r6(x) for x in v)


def byte_weights(w):
    # Bytes that sum to exactly 255, the rounding put on the largest weight, so no vertex
    # shrinks towards the origin.
    b = [int(round(x * 255)) for x in w]
    b[0] += 255 - sum(b)
    return tuple(b)


def build_gltf():
    pos, nrm, col, jnt, wgt, idx, deltas = build_mesh()
    b = Blob()
    a_pos = b.accessor([t6(p) for p in pos], "3f", FLOAT, "VEC3", ARRAY, bounds=True)
    a_nrm = b.accessor([t6(n) for n in nrm], "3f", FLOAT, "VEC3", ARRAY)
    a_col = b.accessor([tuple(int(round(c * 255)) for c in cc) for cc in col], "4B", UBYTE, "VEC4", ARRAY, normalized=True)
    a_jnt = b.accessor(jnt, "4B", UBYTE, "VEC4", ARRAY)
    a_wgt = b.accessor([byte_weights(w) for w in wgt], "4B", UBYTE, "VEC4", ARRAY, normalized=True)
    targets = []
    for dp, dn in deltas:
        targets.append({"POSITION": b.accessor([t6(d) for d in dp], "3f", FLOAT, "VEC3", ARRAY, bounds=True),
                        "NORMAL": b.accessor([t6(d) for d in dn], "3f", FLOAT, "VEC3", ARRAY)})
    a_idx = b.accessor(idx, "H", USHORT, "SCALAR", ELEMENTS)
    assert len(pos) < 65536

    inverse_binds = []
    for name, _, p in BONES:
        inverse_binds.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, r6(-p[0]), r6(-p[1]), r6(-p[2]), 1))  # column-major
    a_ibm = b.accessor(inverse_binds, "16f", FLOAT, "MAT4")

    nodes = [{"name": "Body", "mesh": 0, "skin": 0}]
    for name, parent, _ in BONES:
        nodes.append({"name": name, "translation": list(t6(local_translation(name)))})
    for i, (name, parent, _) in enumerate(BONES):
        if parent:
            nodes[1 + BONE_INDEX[parent]].setdefault("children", []).append(1 + i)

    animations = []
    all_clips = clips()
    assert sorted(all_clips) == sorted(CLIP_ORDER)
    for name in CLIP_ORDER:
        length, loop, keys = all_clips[name]
        samples, rot, hips = bake(keys, length, loop, name not in AIRBORNE)
        samplers, channels = [], []
        for bone in ANIMATED:
            times, values = reduce_keys(samples, rot[bone], quat_close)
            a_t = b.accessor([r6(t) for t in times], "f", FLOAT, "SCALAR", bounds=True)
            a_v = b.accessor([t6(q) for q in values], "4f", FLOAT, "VEC4")
            samplers.append({"input": a_t, "output": a_v, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": 1 + BONE_INDEX[bone], "path": "rotation"}})
        times, values = reduce_keys(samples, hips, pos_close)
        if len(times) < 2:
            times, values = [samples[0], samples[-1]], [hips[0], hips[-1]]
        # The last key sits at the clip's length, so the engine reads the same length the tables say.
        if times[-1] != samples[-1]:
            times.append(samples[-1])
            values.append(hips[-1])
        a_t = b.accessor([r6(t) for t in times], "f", FLOAT, "SCALAR", bounds=True)
        a_v = b.accessor([t6(p) for p in values], "3f", FLOAT, "VEC3")
        samplers.append({"input": a_t, "output": a_v, "interpolation": "LINEAR"})
        channels.append({"sampler": len(samplers) - 1, "target": {"node": 1 + BONE_INDEX["Hips"], "path": "translation"}})
        animations.append({"name": name, "samplers": samplers, "channels": channels})

    buffer = b.finish()
    gltf = {
        "asset": {"version": "2.0", "generator": "tools/make_humanoid.py"},
        "scene": 0,
        "scenes": [{"name": "Humanoid", "nodes": [0, 1]}],
        "nodes": nodes,
        # Double-sided only for viewers outside the engine, which see the engine's winding as
        # back faces (see the header); the engine draws with its own materials.
        "materials": [{"name": "Body", "doubleSided": True,
                       "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0, "roughnessFactor": 1}}],
        "meshes": [{
            "name": "Body",
            "primitives": [{
                "attributes": {"POSITION": a_pos, "NORMAL": a_nrm, "COLOR_0": a_col, "JOINTS_0": a_jnt, "WEIGHTS_0": a_wgt},
                "indices": a_idx,
                "material": 0,
                "targets": targets,
            }],
            "weights": [0.0, 0.0],
            "extras": {"targetNames": ["Strong", "Weak"]},
        }],
        "skins": [{"name": "Humanoid", "joints": [1 + i for i in range(len(BONES))], "inverseBindMatrices": a_ibm, "skeleton": 1}],
        "animations": animations,
        # No uri: the buffer is the file's BIN chunk.
        "buffers": [{"byteLength": len(buffer)}],
        "bufferViews": b.views,
        "accessors": b.accessors,
    }
    return gltf, buffer, len(idx) // 3, len(pos)


def write_atomically(rel, data):
    path = os.path.join(ROOT, "content", rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    # Written beside and renamed over, so an interrupted run never leaves half a file.
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def glb(doc, buffer):
    # A 12-byte header (magic, version 2, total length), then chunks of (length, type, data), each
    # padded to 4 bytes: the JSON with spaces, the buffer with zeros.
    text = json.dumps(doc, separators=(",", ":")).encode("utf-8")
    text += b" " * (-len(text) % 4)
    buffer += b"\0" * (-len(buffer) % 4)
    chunks = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(buffer), 0x004E4942) + buffer
    return b"glTF" + struct.pack("<II", 2, 12 + len(chunks)) + chunks


def write_json(rel, doc, indent=2):
    write_atomically(rel, (json.dumps(doc, indent=indent) + "\n").encode("utf-8"))


def main():
    gltf, buffer, triangles, vertices = build_gltf()
    write_atomically(MODEL, glb(gltf, buffer))
    lengths = {n: c[0] for n, c in clips().items()}
    for file, clip, loop, events in CLIP_FILES:
        doc = {"from": MODEL + "#" + clip, "loop": loop}
        for t, _ in events:
            assert 0 <= t <= lengths[clip]
        if events:
            doc["events"] = [{"time": t, "call": call} for t, call in events]
        write_json(anim(file), doc)
    for name, doc in controllers().items():
        write_json("assets/anim/%s.json" % name, doc)
    print("%s: %d triangles, %d vertices, %d bones, %d clips" % (MODEL, triangles, vertices, len(BONES), len(CLIP_ORDER)))


if __name__ == "__main__":
    main()
