#!/usr/bin/env python3
"""Writes tests/studio/ArmPoseReference.inc: a three-bone armature with four
movements (the tables the C++ test builds it from), scenarios to play on it,
and what they must give: every bone's tween data and world transform after
each frame, and the frame and movement events each frame delivers.

The expected values come from a transcription, written here from the
description of the armature runtime (process clock, bone tweens, armature
animation, bone world transforms), not from the C++ code. The clocks, spans
and poses are computed in numpy float32 where the runtime keeps floats, so
that the frame and keyframe decisions are the same; the easing curves are
those of tools/tween_reference.py, in double precision.

Run with /usr/bin/python3 tests/studio/arm_pose_reference.py from the
repository root; the output is committed, so the tests do not need numpy.
"""

import math
import os
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import tween_reference as curves  # noqa: E402

F = np.float32


def f(x):
    return F(x)


# ---------------------------------------------------------------- records

class Base:
    FIELDS = ("x", "y", "zOrder", "skewX", "skewY", "scaleX", "scaleY", "tweenRotation", "useColor",
              "a", "r", "g", "b")

    def __init__(self, **kw):
        self.x = F(0)
        self.y = F(0)
        self.zOrder = 0
        self.skewX = F(0)
        self.skewY = F(0)
        self.scaleX = F(1)
        self.scaleY = F(1)
        self.tweenRotation = F(0)
        self.useColor = False
        self.a = self.r = self.g = self.b = 255
        for k, v in kw.items():
            setattr(self, k, F(v) if isinstance(getattr(self, k), F) else v)

    def copy(self, other):
        for k in Base.FIELDS:
            setattr(self, k, getattr(other, k))

    def subtract(self, frm, to, limit):
        for k in ("x", "y", "skewX", "skewY", "scaleX", "scaleY"):
            setattr(self, k, F(getattr(to, k) - getattr(frm, k)))
        if self.useColor or frm.useColor or to.useColor:
            for k in "argb":
                setattr(self, k, getattr(to, k) - getattr(frm, k))
            self.useColor = True
        else:
            self.a = self.r = self.g = self.b = 0
            self.useColor = False
        if limit:
            for k in ("skewX", "skewY"):
                v = getattr(self, k)
                if float(v) > math.pi:
                    v = F(v - F(6.2831855))
                if float(v) < -math.pi:
                    v = F(v + F(6.2831855))
                setattr(self, k, v)
        if to.tweenRotation != 0:
            t = float(to.tweenRotation) * math.pi * 2
            self.skewX = F(float(self.skewX) + t)
            self.skewY = F(float(self.skewY) - t)


class Frame(Base):
    def __init__(self, frameIndex=0, tweenEasing=0, params=None, tweened=True, displayIndex=0, event="",
                 **kw):
        super().__init__(**kw)
        self.frameIndex = frameIndex
        self.duration = 1
        self.tweenEasing = tweenEasing
        self.params = [F(p) for p in params] if params else []
        self.tweened = tweened
        self.displayIndex = displayIndex
        self.event = event
        self.movement = ""

    def copy(self, other):
        Base.copy(self, other)
        if isinstance(other, Frame) and other is not self:
            self.duration = other.duration
            self.displayIndex = other.displayIndex
            self.tweenEasing = other.tweenEasing
            self.params = list(other.params)
            self.tweened = other.tweened


class BoneDef(Base):
    def __init__(self, name, parent, **kw):
        super().__init__(**kw)
        self.name = name
        self.parent = parent


class MovementBone:
    def __init__(self, name, frames, delay=0.0, scale=1.0):
        self.name = name
        self.frames = frames
        self.delay = F(delay)
        self.scale = F(scale)
        self.duration = F(0)


class Movement:
    def __init__(self, name, duration, bones, scale=1.0, durationTo=0, durationTween=0, loop=True,
                 tweenEasing=0):
        self.name = name
        self.duration = duration
        self.scale = F(scale)
        self.durationTo = durationTo
        self.durationTween = durationTween
        self.loop = loop
        self.tweenEasing = tweenEasing
        self.bones = {b.name: b for b in bones}


# ---------------------------------------------------------------- curves

def tween_to(t, kind, params):
    td = float(t)
    if kind == -1:
        if len(params) < 8:
            return F(t)
        p = [float(v) for v in params]
        u = 1 - td
        return F(u ** 3 * p[1] + 3 * td * u * u * p[3] + 3 * td * td * u * p[5] + td ** 3 * p[7])
    if kind in (22, 23, 24):
        period = float(params[0]) if params else 0.3
        fn = {22: curves.elastic_in, 23: curves.elastic_out, 24: curves.elastic_in_out}[kind]
        return F(fn(np.float64(td), period))
    fn = curves.CURVES.get(kind, curves.CURVES[3])
    return F(fn(np.float64(td)))


# ---------------------------------------------------------------- runtime

SINGLE_FRAME, NO_LOOP, TO_LOOP_FRONT, LOOP_FRONT, PLAY_ONCE = -4, -3, -2, 0, 2
INTERVAL = F(1.0 / 60.0)


class Process:
    def __init__(self):
        self.processScale = F(1)
        self.isPause = True
        self.isComplete = True
        self.isPlaying = False
        self.currentPercent = F(0)
        self.rawDuration = 0
        self.loopType = 1
        self.tweenEasing = 0
        self.durationTween = 0
        self.currentFrame = F(0)
        self.curFrameIndex = 0
        self.nextFrameIndex = 0

    def play(self, durationTo, durationTween, loop, tweenEasing):
        self.isComplete = False
        self.isPause = False
        self.isPlaying = True
        self.currentFrame = F(0)
        self.nextFrameIndex = durationTo
        self.tweenEasing = tweenEasing

    def pause(self):
        self.isPause = True
        self.isPlaying = False

    def stop(self):
        self.isComplete = True
        self.isPlaying = False

    def update(self, dt):
        if self.isComplete or self.isPause or self.rawDuration < 1 or dt > 1:
            return
        if self.nextFrameIndex < 1:
            self.currentPercent = F(1)
            self.currentFrame = F(0)
        else:
            self.currentFrame = F(self.currentFrame + F(self.processScale * F(dt / INTERVAL)))
            self.currentPercent = F(self.currentFrame / F(self.nextFrameIndex))
            self.currentFrame = F(np.fmod(self.currentFrame, F(self.nextFrameIndex)))
        self.updateHandler()

    def gotoFrame(self, frameIndex):
        if self.loopType == NO_LOOP:
            self.loopType = PLAY_ONCE
        elif self.loopType == TO_LOOP_FRONT:
            self.loopType = LOOP_FRONT
        self.curFrameIndex = frameIndex
        self.nextFrameIndex = self.durationTween

    def updateHandler(self):
        pass


class Tween(Process):
    def __init__(self, bone):
        super().__init__()
        self.bone = bone
        self.tweenData = bone.tweenData
        self.tweenData.displayIndex = -1
        self.frm = Frame()
        self.between = Frame()
        self.mbd = None
        self.frameTweenEasing = 0
        self.betweenDuration = 0
        self.totalDuration = 0
        self.fromIndex = 0
        self.toIndex = 0
        self.passLastFrame = False
        self.animation = None

    def play_movement(self, mbd, durationTo, durationTween, loop, tweenEasing):
        Process.play(self, durationTo, durationTween, loop, tweenEasing)
        self.loopType = TO_LOOP_FRONT if loop else NO_LOOP
        self.totalDuration = self.betweenDuration = self.fromIndex = self.toIndex = 0
        different = mbd is not self.mbd
        self.mbd = mbd
        self.rawDuration = int(mbd.duration)
        nxt = mbd.frames[0]
        self.tweenData.displayIndex = nxt.displayIndex
        if self.bone.armature.version >= F(0.3):
            bd = self.bone.boneData
            td = self.tweenData
            for k in ("x", "y", "skewX", "skewY", "scaleX", "scaleY"):
                setattr(td, k, F(getattr(td, k) - getattr(bd, k)))
            td.scaleX = F(td.scaleX + F(1))
            td.scaleY = F(td.scaleY + F(1))
        if self.rawDuration == 0:
            self.loopType = SINGLE_FRAME
            if durationTo == 0:
                self.setBetween(nxt, nxt)
            else:
                self.setBetween(self.tweenData, nxt)
            self.frameTweenEasing = 0
        elif len(mbd.frames) > 1:
            self.durationTween = int(F(F(durationTween) * mbd.scale))
            if loop and mbd.delay != 0:
                self.setBetween(self.tweenData,
                                self.tweenNodeTo(self.updateFrameData(F(F(1) - mbd.delay)), self.between))
            elif not different or durationTo == 0:
                self.setBetween(nxt, nxt)
            else:
                self.setBetween(self.tweenData, nxt)
        self.tweenNodeTo(F(0))

    def gotoAndPlay(self, frameIndex):
        self.gotoFrame(frameIndex)
        self.totalDuration = self.betweenDuration = self.fromIndex = self.toIndex = 0
        self.isPlaying = True
        self.isPause = self.isComplete = False
        if self.rawDuration > 1:
            self.currentPercent = F(F(self.curFrameIndex) / F(F(self.rawDuration) - F(1)))
        else:
            self.currentPercent = F(0)
        self.currentFrame = F(F(self.nextFrameIndex) * self.currentPercent)

    def complete(self):
        self.currentPercent = F(1)
        self.isComplete = True
        self.isPlaying = False

    def updateHandler(self):
        if self.currentPercent >= 1:
            lt = self.loopType
            if lt in (SINGLE_FRAME, PLAY_ONCE):
                self.complete()
            elif lt == NO_LOOP:
                self.loopType = PLAY_ONCE
                if self.durationTween < 1:
                    self.complete()
                else:
                    self.currentPercent = F(F(F(self.currentPercent - F(1)) * F(self.nextFrameIndex)) /
                                            F(self.durationTween))
                    if self.currentPercent >= 1:
                        self.complete()
                    else:
                        self.nextFrameIndex = self.durationTween
                        self.currentFrame = F(self.currentPercent * F(self.nextFrameIndex))
                        self.totalDuration = self.betweenDuration = self.fromIndex = self.toIndex = 0
            elif lt == TO_LOOP_FRONT:
                self.loopType = LOOP_FRONT
                self.nextFrameIndex = self.durationTween if self.durationTween >= 1 else 1
                if self.mbd.delay != 0:
                    self.currentFrame = F(F(F(1) - self.mbd.delay) * F(self.nextFrameIndex))
                    self.currentPercent = F(self.currentFrame / F(self.nextFrameIndex))
                else:
                    self.currentPercent = F(0)
                    self.currentFrame = F(0)
                self.totalDuration = self.betweenDuration = self.fromIndex = self.toIndex = 0
            else:
                self.currentFrame = F(np.fmod(self.currentFrame, F(self.nextFrameIndex)))
        if self.currentPercent < 1 and self.loopType < 0:
            self.currentPercent = F(math.sin(float(self.currentPercent) * 1.5707963267948966))
        percent = self.currentPercent
        if self.loopType >= 0:
            percent = self.updateFrameData(percent)
        if self.frameTweenEasing != 10000:
            self.tweenNodeTo(percent)

    def updateFrameData(self, percent):
        if percent > 1 and self.mbd.delay != 0:
            percent = F(np.fmod(percent, F(1)))
        played = F(F(self.rawDuration - 1) * percent)
        if played < F(self.totalDuration) or played >= F(self.totalDuration + self.betweenDuration):
            frames = self.mbd.frames
            n = len(frames)
            if played < F(frames[0].frameIndex):
                self.setBetween(frames[0], frames[0])
                return self.currentPercent
            if played >= F(frames[n - 1].frameIndex):
                if self.passLastFrame:
                    self.setBetween(frames[n - 1], frames[n - 1])
                    return self.currentPercent
                self.passLastFrame = True
            else:
                self.passLastFrame = False
            while True:
                self.fromIndex = self.toIndex
                frm = frames[self.fromIndex]
                self.totalDuration = frm.frameIndex
                self.toIndex = self.fromIndex + 1
                if self.toIndex >= n:
                    self.toIndex = 0
                to = frames[self.toIndex]
                if frm.event and self.animation and not self.animation.ignoreFrameEvent:
                    self.animation.frameEvent(self.bone, frm.event, frm.frameIndex, int(played))
                if played == F(frm.frameIndex) or (self.passLastFrame and self.fromIndex == n - 1):
                    break
                if not (played < F(frm.frameIndex) or played >= F(to.frameIndex)):
                    break
            self.betweenDuration = to.frameIndex - frm.frameIndex
            self.frameTweenEasing = frm.tweenEasing
            self.setBetween(frm, to, False)
        if self.betweenDuration == 0:
            percent = F(0)
        else:
            percent = F(F(played - F(self.totalDuration)) / F(self.betweenDuration))
        kind = self.frameTweenEasing if self.frameTweenEasing != 0 else self.tweenEasing
        if kind != 0 and kind != 10000 and not self.passLastFrame:
            percent = tween_to(percent, kind, self.frm.params)
        return percent

    def setBetween(self, frm, to, limit=True):
        if frm.displayIndex < 0 <= to.displayIndex:
            self.frm.copy(to)
            self.between.subtract(to, to, limit)
        elif to.displayIndex < 0 <= frm.displayIndex:
            self.frm.copy(frm)
            self.between.subtract(to, to, limit)
        else:
            self.frm.copy(frm)
            self.between.subtract(frm, to, limit)
        if not frm.tweened:
            self.tweenData.copy(frm)
            self.tweenData.tweened = True

    def tweenNodeTo(self, percent, node=None):
        if node is None:
            node = self.tweenData
        if not self.frm.tweened:
            percent = F(0)
        for k in ("x", "y", "scaleX", "scaleY", "skewX", "skewY"):
            setattr(node, k, F(getattr(self.frm, k) + F(percent * getattr(self.between, k))))
        self.bone.dirty = True
        if self.between.useColor:
            for k in "argb":
                setattr(node, k, int(F(F(getattr(self.frm, k)) + F(F(getattr(self.between, k)) * percent))))
        return node


class Bone:
    def __init__(self, armature, bone_def):
        self.armature = armature
        self.boneData = bone_def
        self.name = bone_def.name
        self.tweenData = Frame()
        self.tween = Tween(self)
        self.worldInfo = Base()
        self.world = np.identity(4, dtype=F)
        self.parent = None
        self.children = []
        self.dirty = True

    def update(self, dt):
        if self.parent is not None:
            self.dirty = self.dirty or self.parent.dirty
        if self.dirty:
            w = self.worldInfo
            w.copy(self.tweenData)
            if self.armature.version >= F(0.3):
                for k in ("x", "y", "skewX", "skewY", "scaleX", "scaleY"):
                    setattr(w, k, F(getattr(w, k) + getattr(self.boneData, k)))
                w.scaleX = F(w.scaleX - F(1))
                w.scaleY = F(w.scaleY - F(1))
            # The bone node's own position, scale, skew and rotation are
            # left at their defaults in these scenarios.
            if self.parent is not None:
                p = self.parent
                m = p.world
                x, y = w.x, w.y
                w.x = F(F(F(x * m[0, 0]) + F(y * m[0, 1])) + p.worldInfo.x)
                w.y = F(F(F(x * m[1, 0]) + F(y * m[1, 1])) + p.worldInfo.y)
                w.scaleX = F(w.scaleX * p.worldInfo.scaleX)
                w.scaleY = F(w.scaleY * p.worldInfo.scaleY)
                w.skewX = F(w.skewX + p.worldInfo.skewX)
                w.skewY = F(w.skewY + p.worldInfo.skewY)
            self.world = to_matrix(w)
        for child in self.children:
            child.update(dt)
        self.dirty = False


def to_matrix(p):
    """The pose's matrix (column vectors): scale, skew, then the position."""
    sx, sy = float(p.skewX), float(p.skewY)
    a = float(p.scaleX) * math.cos(sy)
    b = float(p.scaleX) * math.sin(sy)
    c = float(p.scaleY) * math.sin(sx)
    d = float(p.scaleY) * math.cos(sx)
    m = np.identity(4, dtype=F)
    m[0, 0], m[1, 0], m[0, 1], m[1, 1] = F(a), F(b), F(c), F(d)
    m[0, 3], m[1, 3] = p.x, p.y
    return m


class Animation(Process):
    def __init__(self, armature, movements, order):
        super().__init__()
        self.armature = armature
        self.movements = movements
        self.movementNames = order
        self.speedScale = F(1)
        self.movement = None
        self.movementID = ""
        self.tweens = []
        self.ignoreFrameEvent = False
        self.frameQueue = []
        self.movementQueue = []
        self.movementList = []
        self.onMovementList = False
        self.movementListLoop = False
        self.movementIndex = 0
        self.movementListDurationTo = -1
        self.log = None  # set by the driver: (kind, ...) tuples

    def frameEvent(self, bone, name, origin, current):
        self.frameQueue.append((bone.name, name, origin, current))

    def movementEvent(self, kind):
        self.movementQueue.append((kind, self.movementID))

    def play(self, name, durationTo=-1, loop=-1):
        md = self.movements[name]
        self.movement = md
        self.rawDuration = md.duration
        self.movementID = name
        self.processScale = F(self.speedScale * md.scale)
        if durationTo == -1:
            durationTo = md.durationTo
        durationTween = md.durationTween if md.durationTween != 0 else self.rawDuration
        tweenEasing = md.tweenEasing
        if loop < 0:
            loop = 1 if md.loop else 0
        self.onMovementList = False
        Process.play(self, durationTo, durationTween, loop, tweenEasing)
        if self.rawDuration == 0:
            self.loopType = SINGLE_FRAME
        else:
            self.loopType = TO_LOOP_FRONT if loop else NO_LOOP
            self.durationTween = durationTween
        self.tweens = []
        for bone in self.armature.bones:
            mbd = md.bones.get(bone.name)
            if mbd is not None and mbd.frames:
                self.tweens.append(bone.tween)
                mbd.duration = F(md.duration)
                bone.tween.play_movement(mbd, durationTo, durationTween, loop, tweenEasing)
                bone.tween.processScale = self.processScale
            else:
                bone.tween.stop()
        self.armature.update(F(0))

    def setSpeedScale(self, scale):
        scale = F(scale)
        if scale == self.speedScale:
            return
        self.speedScale = scale
        self.processScale = F(scale * self.movement.scale) if self.movement else scale
        for bone in self.armature.bones:
            bone.tween.processScale = self.processScale

    def gotoAndPlay(self, frameIndex):
        if self.movement is None or frameIndex < 0 or frameIndex >= self.movement.duration:
            return
        ignore = self.ignoreFrameEvent
        self.ignoreFrameEvent = True
        self.isPlaying = True
        self.isComplete = self.isPause = False
        self.gotoFrame(frameIndex)
        d = self.movement.duration
        self.currentPercent = F(F(self.curFrameIndex) / F(d - 1)) if d > 1 else F(0)
        self.currentFrame = F(F(self.nextFrameIndex) * self.currentPercent)
        for t in self.tweens:
            t.gotoAndPlay(frameIndex)
        self.armature.update(F(0))
        self.ignoreFrameEvent = ignore

    def playWithNames(self, names, durationTo, loop):
        self.movementList = list(names)
        self.movementListLoop = loop
        self.movementListDurationTo = durationTo
        self.onMovementList = True
        self.movementIndex = 0
        self.updateMovementList()

    def updateMovementList(self):
        if not self.onMovementList:
            return
        if self.movementListLoop:
            self.play(self.movementList[self.movementIndex], self.movementListDurationTo, 0)
            self.movementIndex = (self.movementIndex + 1) % len(self.movementList)
        elif self.movementIndex < len(self.movementList):
            self.play(self.movementList[self.movementIndex], self.movementListDurationTo, 0)
            self.movementIndex += 1
        self.onMovementList = True

    def update(self, dt):
        Process.update(self, dt)
        for t in list(self.tweens):
            t.update(dt)
        while self.frameQueue:
            ev = self.frameQueue.pop(0)
            self.ignoreFrameEvent = True
            self.log.append(("frame",) + ev)
            self.ignoreFrameEvent = False
        while self.movementQueue:
            kind, mid = self.movementQueue.pop(0)
            self.log.append(("movement", kind, mid))

    def updateHandler(self):
        if self.currentPercent < 1:
            return
        lt = self.loopType
        if lt in (SINGLE_FRAME, PLAY_ONCE):
            self.currentPercent = F(1)
            self.isComplete = True
            self.isPlaying = False
            self.movementEvent(1)
            self.updateMovementList()
        elif lt == NO_LOOP:
            self.loopType = PLAY_ONCE
            self.currentFrame = F(F(self.currentPercent - F(1)) * F(self.nextFrameIndex))
            self.currentPercent = F(self.currentFrame / F(self.durationTween))
            if self.currentPercent < 1:
                self.nextFrameIndex = self.durationTween
                self.movementEvent(0)
        elif lt == TO_LOOP_FRONT:
            self.loopType = LOOP_FRONT
            self.currentPercent = F(np.fmod(self.currentPercent, F(1)))
            self.currentFrame = F(0) if self.nextFrameIndex == 0 else F(np.fmod(self.currentFrame,
                                                                                 F(self.nextFrameIndex)))
            self.nextFrameIndex = self.durationTween if self.durationTween > 0 else 1
            self.movementEvent(0)
        else:
            self.currentFrame = F(np.fmod(self.currentFrame, F(self.nextFrameIndex)))
            self.movementEvent(2)


class Armature:
    def __init__(self, version, bone_defs, movements, order, log):
        self.version = F(version)
        self.bones = []
        by_name = {}
        for d in bone_defs:  # parents are listed before their children
            bone = Bone(self, d)
            if d.parent:
                bone.parent = by_name[d.parent]
                bone.parent.children.append(bone)
            by_name[d.name] = bone
            self.bones.append(bone)
        self.top = [b for b in self.bones if b.parent is None]
        self.animation = Animation(self, movements, order)
        self.animation.log = log
        for bone in self.bones:
            bone.tween.animation = self.animation
        first = movements[order[0]]
        for bone in self.bones:
            mbd = first.bones.get(bone.name)
            if mbd is not None and mbd.frames:
                bone.tweenData.copy(mbd.frames[0])
        self.update(F(0))

    def update(self, dt):
        self.animation.update(dt)
        for bone in self.top:
            bone.update(dt)


# ---------------------------------------------------------------- the armature

BONES = [
    BoneDef("root", "", x=10, y=20, skewX=0.1, skewY=-0.1, scaleX=1.2, scaleY=0.8, zOrder=0),
    BoneDef("arm", "root", x=30, y=0, skewX=0.5, skewY=-0.5, scaleX=1.0, scaleY=1.0, zOrder=1),
    BoneDef("hand", "arm", x=25, y=5, skewX=0.2, skewY=-0.3, scaleX=0.9, scaleY=1.1, zOrder=2),
]

CUSTOM = [0.0, 0.0, 0.3, 0.9, 0.6, 1.3, 1.0, 1.0]


def movements():
    idle = Movement("idle", 20, [
        MovementBone("root", [Frame(0, x=0, y=0), Frame(10, x=0, y=4), Frame(20, x=0, y=0)]),
        MovementBone("arm", [Frame(0, skewX=0.2, skewY=-0.2), Frame(20, skewX=-0.2, skewY=0.2)]),
        MovementBone("hand", [Frame(0, scaleX=1.0), Frame(20, scaleX=1.2)]),
    ], durationTo=0, loop=True)
    walk = Movement("walk", 30, [
        MovementBone("root", [
            Frame(0, x=0, y=0, tweenEasing=2, event="step"),
            Frame(8, x=12, y=3, tweenEasing=-1, params=CUSTOM, event="lift"),
            Frame(15, x=20, y=-2, tweenEasing=23, params=[0.45], event="step"),
            Frame(22, x=8, y=1, tweened=False),
            Frame(26, x=4, y=0, tweenEasing=10000),
            Frame(29, x=0, y=0),
        ]),
        MovementBone("arm", [
            Frame(0, skewX=0.3, skewY=-0.3, useColor=True, a=255, r=255, g=200, b=100),
            Frame(10, skewX=1.2, skewY=-1.2, tweenRotation=1, useColor=True, a=128, r=40, g=220, b=0),
            Frame(20, skewX=-0.4, skewY=0.4, displayIndex=-1, useColor=True, a=200, r=90, g=10, b=255),
            Frame(25, skewX=0.1, skewY=-0.1, tweenEasing=6, useColor=True, a=255, r=255, g=255, b=255),
        ]),
        MovementBone("hand", [
            Frame(0, skewX=3.0, skewY=-3.0, scaleX=1.0, scaleY=1.0, event="grip"),
            Frame(1, skewX=3.1, skewY=-3.1, event="grip2"),
            Frame(2, skewX=-3.0, skewY=3.0, scaleX=1.5, scaleY=0.7, tweenEasing=27),
            Frame(18, skewX=2.0, skewY=-2.5, scaleX=0.8, tweenEasing=30, event="open"),
            Frame(29, skewX=3.0, skewY=-3.0),
        ]),
    ], durationTo=6, loop=True)
    attack = Movement("attack", 12, [
        MovementBone("root", [Frame(0, x=-5, y=0), Frame(6, x=15, y=6, tweenEasing=8, event="swing"),
                              Frame(11, x=0, y=0)]),
        MovementBone("arm", [Frame(0, skewX=-2.9, skewY=2.9), Frame(11, skewX=2.9, skewY=-2.9)]),
        MovementBone("hand", [Frame(0, scaleX=2.0, scaleY=2.0, event="hit")]),
    ], scale=1.5, durationTo=4, loop=False, tweenEasing=5)
    spin = Movement("spin", 16, [
        MovementBone("root", [Frame(0, skewX=0.0, skewY=0.0), Frame(8, skewX=1.5, skewY=-1.5),
                              Frame(15, skewX=3.0, skewY=-3.0, event="round")]),
        MovementBone("arm", [Frame(0, x=0, y=0), Frame(8, x=6, y=6, event="half"), Frame(15, x=0, y=0)],
                     delay=0.25),
        MovementBone("hand", [Frame(0, scaleX=1.0), Frame(15, scaleX=0.5)], scale=2.0),
    ], durationTo=10, durationTween=24, loop=True, tweenEasing=1)
    return {m.name: m for m in (idle, walk, attack, spin)}, ["idle", "walk", "attack", "spin"]


# Scenarios: data version, frames stepped, and actions (step, kind, text, a, b, c) run before
# that step's update (step 0: right after the armature is built).
SCENARIOS = [
    ("walk, blended in", 1.2, 80, [(0, "play", "walk", -1, -1, 0)]),
    ("walk, data before the combined version", 0.2, 40, [(0, "play", "walk", -1, -1, 0)]),
    ("attack at half speed, no blend", 1.2, 36, [(0, "speed", "", 0, 0, 0.5), (0, "play", "attack", 0, -1, 0)]),
    ("spin with a delayed bone, then a jump", 1.2, 70,
     [(0, "play", "spin", -1, -1, 0), (40, "goto", "", 5, 0, 0)]),
    ("a list of three, once", 1.2, 90, [(0, "names", "attack,idle,attack", 3, 0, 0)]),
    ("walk, jumped during its blend-in", 1.2, 30, [(0, "play", "walk", -1, -1, 0), (3, "goto", "", 12, 0, 0)]),
    ("walk at four times the speed", 1.2, 24, [(0, "speed", "", 0, 0, 4.0), (0, "play", "walk", 0, -1, 0)]),
    ("walk, then attack blended from the walking pose", 1.2, 50,
     [(0, "play", "walk", 0, -1, 0), (17, "play", "attack", 5, -1, 0)]),
]


def run(scenario, armature=None):
    _, version, frames, actions = scenario
    if armature is None:
        moves, order = movements()
        bones = BONES
    else:
        version, bones, moves, order = armature
    log = []
    arm = Armature(version, bones, moves, order, log)
    samples = []
    events = []
    for step in range(frames + 1):
        del log[:]
        for (at, kind, text, a, b, c) in actions:
            if at != step:
                continue
            if kind == "play":
                arm.animation.play(text, a, b)
            elif kind == "speed":
                arm.animation.setSpeedScale(c)
            elif kind == "goto":
                arm.animation.gotoAndPlay(a)
            elif kind == "names":
                arm.animation.playWithNames(text.split(","), a, bool(b))
        if step > 0:
            arm.update(F(1.0 / 60.0))
        events.extend((step,) + e for e in log)
        for i, bone in enumerate(arm.bones):
            t = bone.tweenData
            m = bone.world
            samples.append((step, i, [t.x, t.y, t.skewX, t.skewY, t.scaleX, t.scaleY],
                            [t.a, t.r, t.g, t.b],
                            [m[0, 0], m[1, 0], m[0, 1], m[1, 1], m[0, 3], m[1, 3]]))
    return samples, events


# ---------------------------------------------------------------- the team's armature

# The records the armature readers give for the team's test armature
# (tests/fixtures/studio/armature/expected.json, written with the fixtures),
# played here: the skews as each data version reads them (unwrapped below
# 1.0), the bind pose combined from 0.3 on.
TEAM_FORMS = [("json02", "hero_v02.json"), ("json12", "hero.ExportJson"), ("csb", "hero.csb"),
              ("csb", "hero_z.csb")]
TEAM_SCENARIOS = [
    ("walk, blended in", 50, [(0, "play", "walk", -1, -1, 0)]),
    ("walk, then wave blended from the walking pose", 60,
     [(0, "play", "walk", 0, -1, 0), (25, "play", "wave", -1, -1, 0)]),
]
TEAM_BONES = ["body", "arm", "hand"]


def team_armature(form):
    import json
    with open(os.path.join(ROOT, "tests", "fixtures", "studio", "armature", "expected.json")) as fh:
        records = json.load(fh)[form]
    arm = records["armatures"]["hero"]
    anim = records["animations"]["hero"]
    bones = []
    for name in TEAM_BONES:
        b = arm["bones"][name]
        bones.append(BoneDef(name, b["parent"], x=b["x"], y=b["y"], zOrder=b["z"], skewX=b["kX"], skewY=b["kY"],
                             scaleX=b["cX"], scaleY=b["cY"]))
    moves = {}
    for mname, m in anim["movements"].items():
        mbones = []
        for bname, mb in m["bones"].items():
            frames = []
            for fr in mb["frames"]:
                a, r, g, b = fr["color"]
                # JSON and binary reads leave the parameter count at 0: the
                # tweens' copies carry no parameters.
                frames.append(Frame(fr["frameIndex"], tweenEasing=fr["tweenEasing"], params=None,
                                    tweened=fr["tweened"], displayIndex=fr["displayIndex"], event=fr["event"],
                                    x=fr["x"], y=fr["y"], zOrder=fr["z"], skewX=fr["kX"], skewY=fr["kY"],
                                    scaleX=fr["cX"], scaleY=fr["cY"], useColor=fr["useColor"], a=a, r=r, g=g, b=b))
            mbones.append(MovementBone(bname, frames, delay=mb["delay"], scale=mb["scale"]))
        moves[mname] = Movement(mname, m["duration"], mbones, scale=m["scale"], durationTo=m["durationTo"],
                                durationTween=m["durationTween"], loop=m["loop"], tweenEasing=m["tweenEasing"])
    return F(arm["dataVersion"]), bones, moves, anim["movementNames"]


# ---------------------------------------------------------------- output

def lit_f(x):
    x = F(x)
    s = np.format_float_positional(x, unique=True, trim="0") if x == 0 or 1e-4 <= abs(x) < 1e7 else \
        np.format_float_scientific(x, unique=True, trim="0")
    assert F(float(s)) == x
    return s + "f"


def cstr(s):
    return '"%s"' % s


def main():
    out = ["// Generated by tests/studio/arm_pose_reference.py (numpy %s); do not edit." % np.__version__, ""]
    names = [b.name for b in BONES]

    out.append("// name, parent, x, y, zOrder, skewX, skewY, scaleX, scaleY")
    out.append("static const ArmPoseBone kArmPoseBones[] = {")
    for b in BONES:
        out.append("    {%s, %s, %s, %s, %d, %s, %s, %s, %s}," % (
            cstr(b.name), cstr(b.parent), lit_f(b.x), lit_f(b.y), b.zOrder, lit_f(b.skewX), lit_f(b.skewY),
            lit_f(b.scaleX), lit_f(b.scaleY)))
    out.append("};")
    out.append("")

    moves, order = movements()
    out.append("// movement, duration, scale, durationTo, durationTween, loop, tweenEasing")
    out.append("static const ArmPoseMovement kArmPoseMovements[] = {")
    for name in order:
        m = moves[name]
        out.append("    {%s, %d, %s, %d, %d, %s, %d}," % (cstr(m.name), m.duration, lit_f(m.scale), m.durationTo,
                                                          m.durationTween, "true" if m.loop else "false",
                                                          m.tweenEasing))
    out.append("};")
    out.append("")

    out.append("// movement, bone, delay, scale")
    out.append("static const ArmPoseMovementBone kArmPoseMovementBones[] = {")
    for name in order:
        for mb in moves[name].bones.values():
            out.append("    {%s, %s, %s, %s}," % (cstr(name), cstr(mb.name), lit_f(mb.delay), lit_f(mb.scale)))
    out.append("};")
    out.append("")

    out.append("// movement, bone, frameIndex, tweenEasing, param count, params, tweened, displayIndex,")
    out.append("// x, y, skewX, skewY, scaleX, scaleY, tweenRotation, useColor, a, r, g, b, event")
    out.append("static const ArmPoseFrame kArmPoseFrames[] = {")
    for name in order:
        for mb in moves[name].bones.values():
            for fr in mb.frames:
                params = list(fr.params) + [F(0)] * (8 - len(fr.params))
                out.append("    {%s, %s, %d, %d, %d, {%s}, %s, %d, %s, %s, %s, %s, %s, %s, %s, %s, %d, %d, %d, %d, %s}," % (
                    cstr(name), cstr(mb.name), fr.frameIndex, fr.tweenEasing, len(fr.params),
                    ", ".join(lit_f(p) for p in params), "true" if fr.tweened else "false", fr.displayIndex,
                    lit_f(fr.x), lit_f(fr.y), lit_f(fr.skewX), lit_f(fr.skewY), lit_f(fr.scaleX),
                    lit_f(fr.scaleY), lit_f(fr.tweenRotation), "true" if fr.useColor else "false",
                    fr.a, fr.r, fr.g, fr.b, cstr(fr.event)))
    out.append("};")
    out.append("")

    out.append("// scenario: description, data version, frames stepped")
    out.append("static const ArmPoseScenario kArmPoseScenarios[] = {")
    for sc in SCENARIOS:
        out.append("    {%s, %s, %d}," % (cstr(sc[0]), lit_f(sc[1]), sc[2]))
    out.append("};")
    out.append("")

    out.append("// scenario, step, kind, text, a, b, c")
    out.append("static const ArmPoseAction kArmPoseActions[] = {")
    for i, sc in enumerate(SCENARIOS):
        for (at, kind, text, a, b, c) in sc[3]:
            out.append("    {%d, %d, %s, %s, %d, %d, %s}," % (i, at, cstr(kind), cstr(text), a, b, lit_f(c)))
    out.append("};")
    out.append("")

    out.append("// scenario, step, bone, tween x, y, skewX, skewY, scaleX, scaleY, a, r, g, b,")
    out.append("// world a, b, c, d, tx, ty")
    out.append("static const ArmPoseSample kArmPoseSamples[] = {")
    all_events = []
    for i, sc in enumerate(SCENARIOS):
        samples, events = run(sc)
        for (step, bone, tween, colour, world) in samples:
            out.append("    {%d, %d, %d, {%s}, {%d, %d, %d, %d}, {%s}}," % (
                i, step, bone, ", ".join(lit_f(v) for v in tween), colour[0], colour[1], colour[2], colour[3],
                ", ".join(lit_f(v) for v in world)))
        for e in events:
            all_events.append((i,) + e)
    out.append("};")
    out.append("")

    out.append("// scenario, step, kind (0 frame, 1 movement), bone (frame events), name, origin frame or")
    out.append("// movement event type, current frame")
    out.append("static const ArmPoseEvent kArmPoseEvents[] = {")
    for e in all_events:
        i, step, kind = e[0], e[1], e[2]
        if kind == "frame":
            _, _, _, bone, name, origin, current = e
            out.append("    {%d, %d, 0, %d, %s, %d, %d}," % (i, step, names.index(bone), cstr(name), origin, current))
        else:
            _, _, _, mtype, mid = e
            out.append("    {%d, %d, 1, -1, %s, %d, 0}," % (i, step, cstr(mid), mtype))
    out.append("};")

    path = os.path.join(ROOT, "tests", "studio", "ArmPoseReference.inc")
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")

    out = ["// Generated by tests/studio/arm_pose_reference.py (numpy %s); do not edit." % np.__version__, ""]
    out.append("static const char* const kArmTeamBones[] = {%s};" % ", ".join(cstr(b) for b in TEAM_BONES))
    out.append("")
    out.append("// scenario: file, description, frames stepped")
    out.append("static const ArmTeamScenario kArmTeamScenarios[] = {")
    runs = []
    for form, file in TEAM_FORMS:
        for desc, frames, actions in TEAM_SCENARIOS:
            runs.append((form, file, desc, frames, actions))
            out.append("    {%s, %s, %d}," % (cstr(file), cstr(desc), frames))
    out.append("};")
    out.append("")
    out.append("static const ArmPoseAction kArmTeamActions[] = {")
    for i, (_, _, _, _, actions) in enumerate(runs):
        for (at, kind, text, a, b, c) in actions:
            out.append("    {%d, %d, %s, %s, %d, %d, %s}," % (i, at, cstr(kind), cstr(text), a, b, lit_f(c)))
    out.append("};")
    out.append("")
    out.append("static const ArmPoseSample kArmTeamSamples[] = {")
    team_events = []
    for i, (form, _, desc, frames, actions) in enumerate(runs):
        samples, events = run((desc, 0, frames, actions), team_armature(form))
        for (step, bone, tween, colour, world) in samples:
            out.append("    {%d, %d, %d, {%s}, {%d, %d, %d, %d}, {%s}}," % (
                i, step, bone, ", ".join(lit_f(v) for v in tween), colour[0], colour[1], colour[2], colour[3],
                ", ".join(lit_f(v) for v in world)))
        team_events.extend((i,) + e for e in events)
    out.append("};")
    out.append("")
    out.append("static const ArmPoseEvent kArmTeamEvents[] = {")
    for e in team_events:
        i, step, kind = e[0], e[1], e[2]
        if kind == "frame":
            _, _, _, bone, name, origin, current = e
            out.append("    {%d, %d, 0, %d, %s, %d, %d}," % (i, step, TEAM_BONES.index(bone), cstr(name), origin,
                                                          current))
        else:
            _, _, _, mtype, mid = e
            out.append("    {%d, %d, 1, -1, %s, %d, 0}," % (i, step, cstr(mid), mtype))
    out.append("};")
    path = os.path.join(ROOT, "tests", "studio", "ArmTeamReference.inc")
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
