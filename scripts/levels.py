#!/usr/bin/env python3
"""Writes the worlds and levels of assets/scenes/GamePlay.json from assets/levels/levels.toml.

    python3 scripts/levels.py            # rewrite GamePlay.json
    python3 scripts/levels.py --check    # exit 1 if GamePlay.json is not what levels.toml makes

levels.toml is the source of the three environments, the 24 level objects, the 24
spawn markers, the ten staged panels (GameplayScreens/pnGamePlay/Stages) and the
mission texts (also written to the level map, LevelSelection.json, whose other
content is kept as it is). Everything else in GamePlay.json (the screens, the jets, the camera)
is edited in that file by hand; the script keeps it as it is. Python 3.11 standard
library only.
"""

import argparse
import json
import re
import sys
import tomllib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "assets" / "levels" / "levels.toml"
SCENE = ROOT / "assets" / "scenes" / "GamePlay.json"
# The level map shows each level's mission text too, on its mission-start panel.
MAP = ROOT / "assets" / "scenes" / "LevelSelection.json"

LEVELS = 24
SCREENS = "GameplayScreens"
HUD = SCREENS + "/pnGamePlay"
STAGES = HUD + "/Stages"
TEMPLATES = ROOT / "assets" / "templates"


class LevelError(Exception):
    pass


def world_of(level):
    """The world and jet the level manager gives a level (its level table)."""
    if level <= 8:
        return "Ocean", "MissilePlayer"
    if level <= 16:
        return "Snow", "BulletPlayer"
    return "Desert", ("BulletPlayer" if level % 2 == 1 else "MissilePlayer")


def need(table, key, where):
    if key not in table:
        raise LevelError(f"{where}: missing \"{key}\"")
    return table[key]


def vec(value, n, where):
    if not isinstance(value, list) or len(value) != n or not all(isinstance(v, (int, float)) for v in value):
        raise LevelError(f"{where}: expected {n} numbers, found {value!r}")
    return [float(v) for v in value]


def template(name, where):
    if not (TEMPLATES / f"{name}.json").is_file():
        raise LevelError(f"{where}: no template \"{name}\" in assets/templates")
    return name


def template_has(name, component):
    """True when the template, or one it is made from, has a component of that class."""
    seen = set()
    while name and name not in seen:
        seen.add(name)
        text = (TEMPLATES / f"{name}.json").read_text()
        if re.search(r'"type"\s*:\s*"' + component + '"', text):
            return True
        m = re.search(r'^\s*"template"\s*:\s*"([^"]+)"', text, re.M)
        name = m.group(1) if m else None
    return False


# Every fighter of a level dies when it flies into the hills: it counts as a kill, and
# no jet is left pinned under the terrain where it could never be shot.
CRASH = {"type": "FlightOnHit", "fields": {"Tag": ["Scene"], "AirportTag": "Airport", "Damage": 100000,
                                           "SoundOnHit": ["hit"]}}


def transform(pos, yaw=None):
    t = {"position": pos}
    if yaw is not None:
        t["rotation"] = [0, yaw, 0]
    return t


def environment(name, w):
    where = f"worlds.{name}"
    flat = float(need(w, "airport_height", where))
    return {
        "name": need(w, "environment", where),
        "active": False,
        "components": [{"type": "RenderSettings", "fields": {
            "skyTop": vec(need(w, "sky_top", where), 3, where + ".sky_top"),
            "skyHorizon": vec(need(w, "sky_horizon", where), 3, where + ".sky_horizon"),
            "fogColour": vec(need(w, "fog", where), 3, where + ".fog"),
            # Past the terrain's edge the land is lost in the fog.
            "groundColour": vec(need(w, "fog", where), 3, where + ".fog"),
            "ambient": vec(need(w, "ambient", where), 3, where + ".ambient"),
            "fogStart": need(w, "fog_start", where),
            "fogEnd": need(w, "fog_end", where)}}],
        "children": [
            {"name": "Sun", "transform": {"rotation": vec(need(w, "sun", where), 3, where + ".sun")},
             "components": [{"type": "Light", "fields": {"intensity": 1.05}}]},
            # The drawn terrain; TerrainShape gives it its collision (tag "Scene": it hurts).
            {"name": "Terrain", "tag": "Scene",
             "components": [{"type": "MeshRenderer", "fields": {"mesh": need(w, "terrain", where)}},
                            {"type": "TerrainShape", "fields": {"world": name}}]},
            # The sea, and the ground beyond the 3 km terrain.
            {"name": "Ground", "tag": "Scene", "transform": {"position": [0, -1, 0], "scale": [6000, 2, 6000]},
             "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
            {"name": "Airport", "transform": {"position": [0, flat, 0]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "Airport"}}],
             "children": [
                 # The runway's surface, 0.3 m above the strip: touching it never hurts,
                 # and a jet on it does not reach the terrain below.
                 {"name": "Runway", "tag": "Airport", "transform": {"position": [0, -0.7, 0]},
                  "components": [{"type": "BoxCollider", "fields": {"size": [40, 2, 700]}}]},
                 {"name": "Apron", "tag": "Airport", "transform": {"position": [40, -0.75, 0]},
                  "components": [{"type": "BoxCollider", "fields": {"size": [20, 2, 24]}}]}]},
            {"template": "BattleCenter", "transform": {"position": vec(need(w, "battle_center", where), 3,
                                                                        where + ".battle_center")}},
        ],
    }


STAGE_PANELS = 10
TIP_CONDITIONS = ("missile_jet", "gun_jet", "targets", "gun_posts", "repair", "reinforcements")


def level_tips(n, lv, stages):
    """The ten tips level n shows: the first nine of the list that fit it, then the last."""
    _, jet = world_of(n)
    has = {"missile_jet": jet == "MissilePlayer", "gun_jet": jet == "BulletPlayer",
           "targets": bool(lv.get("targets")), "gun_posts": bool(lv.get("gun_posts")),
           "repair": "repair" in lv, "reinforcements": "spawner" in lv}
    picked = []
    for i, tip in enumerate(need(stages, "tips", "stages")):
        where = f"stages.tips[{i}]"
        when = tip.get("when")
        if when is not None and when not in TIP_CONDITIONS:
            raise LevelError(f"{where}: when = \"{when}\" is none of {', '.join(TIP_CONDITIONS)}")
        if when is None or has[when]:
            picked.append(need(tip, "text", where))
    if len(picked) < STAGE_PANELS - 1:
        raise LevelError(f"level {n}: only {len(picked)} tips fit it, {STAGE_PANELS - 1} wanted before the last")
    return picked[:STAGE_PANELS - 1] + [need(stages, "last", "stages")]


def stage_panels(texts):
    if len(texts) != STAGE_PANELS:
        raise LevelError(f"stages: the staged panels are ten, found {len(texts)}")
    panels = []
    for i, text in enumerate(texts):
        panels.append({
            "name": f"Stage{i + 1}",
            # Scale 0 until its animator plays: nothing shows before its turn.
            "transform": {"scale": [0, 0, 1]},
            "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                                                     "sizeDelta": [760, 36], "anchoredPosition": [0, 150],
                                                     "pivot": [0.5, 0.5]}},
                {"type": "Text", "fields": {"text": text, "fontSize": 24, "alignment": "MiddleCenter",
                                            "color": "#e8f4ffff", "outline": "#000000b0"}},
                # Shown again after a pause (the flight screen hidden under the pause
                # panel), a tip that has had its turn neither pops in nor clicks again.
                {"type": "Animator", "enabled": False, "fields": {"replayWhenShown": False, "keys": [
                    {"time": 0, "scale": [0.2, 0.2, 1]},
                    {"time": 0.2, "scale": [1.1, 1.1, 1]},
                    {"time": 0.3, "scale": [1, 1, 1]},
                    {"time": 1.6, "scale": [1, 1, 1]},
                    {"time": 1.8, "scale": [0, 0, 1]}]}},
                {"type": "AudioSource", "enabled": False,
                 "fields": {"clip": "button_click", "playOnAwake": True, "volume": 0.5,
                            "replayWhenShown": False}}]})
    return {"name": "Stages",
            "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                                "sizeDelta": [0, 0], "anchoredPosition": [0, 0],
                                                                "pivot": [0.5, 0.5]}}],
            "children": panels}


def level_object(n, lv, defaults, worlds, stages):
    where = f"level {n}"
    world_name, jet = world_of(n)
    w = worlds[world_name]
    base = f"Levels/Level{n}"
    children, counted = [], []
    marker = None

    for i, j in enumerate(lv.get("jets", []), 1):
        if not isinstance(j, list) or len(j) != 4:
            raise LevelError(f"{where}: jets[{i - 1}]: expected [template, x, y, z], found {j!r}")
        pos = vec(j[1:], 3, f"{where}: jets[{i - 1}]")
        children.append({"template": template(j[0], f"{where}: jets[{i - 1}]"), "name": f"Enemy{i}",
                         "transform": transform(pos, 180), "components": [CRASH]})
        counted.append(f"{base}/Enemy{i}")
        marker = marker or pos

    ground_marker = None
    for i, g in enumerate(lv.get("gun_posts", []), 1):
        x, z = vec(g, 2, f"{where}: gun_posts[{i - 1}]")
        children.append({"template": "GunPost", "name": f"GunPost{i}", "transform": transform([x, 0, z], 180),
                         "components": [{"type": "SitOnTerrain", "fields": {"world": world_name}}]})
        counted.append(f"{base}/GunPost{i}")
        ground_marker = ground_marker or [x, z]

    target_marker = None
    for i, t in enumerate(lv.get("targets", []), 1):
        if not isinstance(t, list) or len(t) != 4:
            raise LevelError(f"{where}: targets[{i - 1}]: expected [template, x, z, heading], found {t!r}")
        x, z, yaw = vec(t[1:], 3, f"{where}: targets[{i - 1}]")
        children.append({"template": template(t[0], f"{where}: targets[{i - 1}]"), "name": f"Target{i}",
                         "transform": transform([x, 0, z], yaw),
                         "components": [{"type": "SitOnTerrain", "fields": {"world": world_name}}]})
        counted.append(f"{base}/Target{i}")
        target_marker = target_marker or [x, z]

    extra = 0
    if "spawner" in lv:
        s = lv["spawner"]
        sw = f"{where}: spawner"
        extra = int(need(s, "extra", sw))
        if extra < 0:
            raise LevelError(f"{sw}: extra must be 0 or more")
        tpls = [template(t, sw) for t in need(s, "templates", sw)]
        if not tpls:
            raise LevelError(f"{sw}: templates is empty")
        for t in tpls:
            if not template_has(t, "FlightOnHit"):
                raise LevelError(f"{sw}: template \"{t}\" has no FlightOnHit: its copies would survive crashes")
        children.append({"template": "EnemySpawner", "name": "Reinforcements",
                         "transform": transform(vec(need(s, "at", sw), 3, sw + ".at")),
                         "components": [{"type": "EnemySpawner", "fields": {
                             "Objectman": tpls, "enemyCount": int(need(s, "count", sw)),
                             "timeSpawn": float(need(s, "every", sw)), "radius": 100, "Tag": "Enemy"}}]})

    if "repair" in lv:
        children.append({"template": "RepairPoint", "name": "RepairPoint",
                         "transform": transform(vec(lv["repair"], 3, f"{where}: repair"))})

    if not counted:
        raise LevelError(f"{where}: nothing to destroy")
    total = len(counted) + extra

    # The mission marker points at the objectives in turn: ground targets, gun posts, then
    # fighters, each destroyed one handing over to the next (then to any "Enemy" left, the
    # reinforcements). The Waypoint object stands where the fight is (given, else the first
    # ground target, else the first fighter).
    order = ([c for c in counted if "/Target" in c] + [c for c in counted if "/GunPost" in c]
             + [c for c in counted if "/Enemy" in c])
    wp = {"name": "Waypoint", "components": [{"type": "MissionWayPoint", "fields": {
        "img": HUD + "/Marker", "target": order[0], "targets": order, "Margin": [80, 52],
        # Kept off the counters and read-outs, the clock and the enemies left, off the messages
        # across the top centre while they show (the voice cues, "Get ready!", a kill's "+ coins!")
        # and off the flight's buttons and stick (the jet's own: a hidden one has no box).
        "KeepClear": [HUD + "/Counters", HUD + "/Readouts", HUD + "/Time", HUD + "/EnemiesLeft",
                      HUD + "/Cue1", HUD + "/Cue2", HUD + "/Cue3",
                      HUD + "/GetReady"] + [f"{HUD}/CoinPopups/Popup{i}" for i in (1, 2, 3)]
                     + [f"{HUD}/{c}" for c in ("Briefing", "Camera", "Settings", "Pause", "Stick", "Reload", "Missile", "Fire")],
        "Distance": HUD + "/Marker/Distance", "Player": f"Jets/{jet}"}}]}
    if "marker" in lv:
        wp["transform"] = transform(vec(lv["marker"], 3, f"{where}: marker"))
    elif target_marker or ground_marker:
        x, z = target_marker or ground_marker
        wp["transform"] = transform([x, 0, z])
        wp["components"].append({"type": "SitOnTerrain", "fields": {"world": world_name, "offset": 15}})
    else:
        wp["transform"] = transform(marker)
    children.append(wp)

    voice = vec(lv.get("voice", defaults["voice"]), 3, f"{where}: voice")
    countdown = int(lv.get("countdown", defaults["countdown"]))
    if countdown < 30:
        raise LevelError(f"{where}: countdown {countdown} s is too short to fly anywhere")
    return {
        "name": f"Level{n}",
        "active": False,
        "components": [
            {"type": "EnemyLeft", "fields": {"enterTotalEnimes": total, "enemies": counted,
                                             "finalEnemyShowText": HUD + "/EnemiesLeft"}},
            {"type": "Timers", "fields": {"timess": countdown, "Timess": HUD + "/Time",
                                          "plane1": "Jets/BulletPlayer", "plane2": "Jets/MissilePlayer"}},
            {"type": "PlayVoice", "fields": {
                "Sound1": HUD + "/Cue1", "waitForSound1": voice[0],
                "Sound2": HUD + "/Cue2", "waitForSound2": voice[1],
                "Sound3": HUD + "/Cue3", "waitForSound3": voice[2]}},
            {"type": "PlayAnimatins", "fields": {
                "UI": [f"{STAGES}/Stage{i}" for i in range(1, 11)],
                "TimeToAnimate": float(lv.get("stage_interval", defaults["stage_interval"])),
                "tips": level_tips(n, lv, stages)}},
        ],
        "children": children,
    }


def spawn_marker(n, lv, worlds):
    world_name, _ = world_of(n)
    s = vec(lv.get("spawn", worlds[world_name]["spawn"]), 4, f"level {n}: spawn")
    return {"name": f"Spawn{n}", "transform": transform(s[:3], s[3])}


def build(source, scene):
    worlds = need(source, "worlds", "levels.toml")
    for name in ("Ocean", "Snow", "Desert"):
        need(worlds, name, "worlds")
    levels = need(source, "level", "levels.toml")
    if len(levels) != LEVELS:
        raise LevelError(f"levels.toml: {LEVELS} levels wanted, found {len(levels)}")
    defaults = need(source, "defaults", "levels.toml")
    stages = need(source, "stages", "levels.toml")
    missions = [need(lv, "mission", f"level {n}") for n, lv in enumerate(levels, 1)]

    out = []
    for obj in scene["objects"]:
        name = obj.get("name")
        if obj.get("template") == "BattleCenter":
            continue  # each environment has its own now
        if name in ("Environment1", "Environment2", "Environment3"):
            continue
        if name == "Levels":
            obj = {"name": "Levels",
                   "children": [level_object(n, lv, defaults, worlds, stages) for n, lv in enumerate(levels, 1)]}
        elif name == "Spawns":
            obj = {"name": "Spawns", "children": [spawn_marker(n, lv, worlds) for n, lv in enumerate(levels, 1)]}
        elif name == "LevelManager":
            fields = obj["components"][0]["fields"]
            fields["Levels"] = [f"Levels/Level{n}" for n in range(1, LEVELS + 1)]
            fields["playerSpawns"] = [f"Spawns/Spawn{n}" for n in range(1, LEVELS + 1)]
        elif name == SCREENS:
            for c in obj["components"]:
                if c["type"] == "MissionUI":
                    c["fields"]["missions"] = missions
            hud = next(ch for ch in obj["children"] if ch["name"] == "pnGamePlay")
            hud["children"] = [ch for ch in hud["children"] if ch["name"] != "Stages"]
            # The panels' own texts are level 1's; every level writes its own at its start.
            hud["children"].append(stage_panels(level_tips(1, levels[0], stages)))
        out.append(obj)
        if name == "AdsManager":
            out.extend(environment(w, worlds[w]) for w in ("Desert", "Snow", "Ocean"))
    envs = [o.get("name") for o in out if str(o.get("name", "")).startswith("Environment")]
    if envs != ["Environment1", "Environment2", "Environment3"]:
        raise LevelError(f"worlds: environments must be Environment1 (Desert), Environment2 (Snow), "
                         f"Environment3 (Ocean); found {envs}")
    return {"objects": out}


def map_text(source):
    """LevelSelection.json with the levels' mission texts on its LevelSelection."""
    raw = MAP.read_text()
    header = "".join(line + "\n" for line in raw.split("\n") if line.startswith("//"))
    scene = json.loads("\n".join(line for line in raw.split("\n") if not line.startswith("//")))
    levels = need(source, "level", "levels.toml")
    defaults = need(source, "defaults", "levels.toml")

    def facts(n, lv):
        world, jet = world_of(n)
        secs = int(lv.get("countdown", defaults["countdown"]))
        jet_name = "Missile jet" if jet == "MissilePlayer" else "Gun jet"
        return f"{jet_name}   {world}   {secs // 60}:{secs % 60:02} on the clock"

    # The briefing's own text, then what the player flies it with. The panel's heading already
    # names the level, so the text's own "Level N: " is left off here (the flight's briefing keeps it).
    def body(n, lv):
        text = need(lv, "mission", f"level {n}")
        prefix = f"Level {n}: "
        if not text.startswith(prefix):
            return text
        text = text[len(prefix):]
        return text[:1].upper() + text[1:]

    missions = [body(n, lv) + "\n\n" + facts(n, lv) for n, lv in enumerate(levels, 1)]
    found = False

    def walk(obj):
        nonlocal found
        for c in obj.get("components", []):
            if c.get("type") == "LevelSelection":
                c.setdefault("fields", {})["missions"] = missions
                found = True
        for ch in obj.get("children", []):
            walk(ch)

    for obj in scene["objects"]:
        walk(obj)
    if not found:
        raise LevelError(f"{MAP.relative_to(ROOT)}: no LevelSelection component to take the mission texts")
    return header + json.dumps(scene, indent=1) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="only compare; exit 1 when GamePlay.json is stale")
    args = ap.parse_args()
    try:
        with open(SOURCE, "rb") as f:
            source = tomllib.load(f)
        scene = json.loads(SCENE.read_text())
        text = json.dumps(build(source, scene), indent=1) + "\n"
        map_out = map_text(source)
    except (LevelError, tomllib.TOMLDecodeError) as e:
        print(f"{SOURCE.relative_to(ROOT)}: {e}", file=sys.stderr)
        return 1
    outputs = [(SCENE, text), (MAP, map_out)]
    if args.check:
        stale = [path for path, out in outputs if path.read_text() != out]
        for path in stale:
            print(f"{path.relative_to(ROOT)} is stale: run python3 scripts/levels.py", file=sys.stderr)
        return 1 if stale else 0
    for path, out in outputs:
        path.write_text(out)
        print(f"wrote {path.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
