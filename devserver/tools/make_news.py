#!/usr/bin/env python3
"""Writes devserver/sample/news.json: the channel lists and banner slides of the news tab beyond
the few items of articles.json and slides.json.

Every channel of the start-up channel tables gets more than one page (ten items a page), and the
lists reach every row kind and branch the client has: articles with and without video, with the
three date forms (4 characters, "...前", a full date), galleries of 1, 3 and 5 pictures, two video
rows with different strips (one of ten tiles), advertisements with a PNG and a GIF picture,
large-picture rows, live and tip-off rows, web links and a kind the client does not know. The
texts are our own. The animated advertisement sample/img/adbanner.gif comes from ffmpeg:
`ffmpeg -f lavfi -i testsrc=size=345x92:rate=2 -frames:v 4 adbanner.gif`. Run it again after changing the tables below and commit the JSON it writes.
"""
import json
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "sample" / "news.json"

THUMBS = [f"{{base}}/img/thumb{i}.png" for i in range(1, 9)]
GALLERY = [f"{{base}}/img/gallery{i}.png" for i in range(1, 6)]
SLIDES = [f"{{base}}/img/slide{i}.png" for i in range(1, 5)]
DATES = ["5月9日", "2小时前", "2024-05-03 11:45", "35分钟前", "5月7日", "2024-04-28 08:00"]

# channel id: (column name, subjects)
CHANNELS = {
    "0": ("头条", ["全省", "济南", "青岛", "黄河", "泉城", "高铁", "校园", "社区", "乡村", "港口"]),
    "8": ("济南", ["大明湖", "千佛山", "泉城路", "经十路", "洪家楼", "历山", "槐荫", "天桥"]),
    "9": ("青岛", ["栈桥", "崂山", "八大关", "西海岸", "啤酒节", "五四广场", "奥帆中心", "红岛"]),
    "4": ("体育", ["足球", "篮球", "马拉松", "乒乓球", "游泳", "羽毛球", "排球", "田径"]),
    "5": ("娱乐", ["电影节", "话剧", "演唱会", "综艺", "戏曲", "新片", "音乐节", "书展"]),
    "33": ("时政", ["政务", "民生", "人大", "政协", "营商", "交通", "教育", "医保"]),
    "34": ("影像力", ["晨光", "晚霞", "雪景", "海岸", "古城", "街巷", "田野", "夜市"]),
    "44": ("无人机", ["航拍", "黄河口", "泰山", "海岸线", "港区", "湿地", "新城", "梯田"]),
    "28": ("大V", ["美食", "旅行", "读书", "摄影", "手作", "亲子"]),
    "25": ("专栏", ["评论", "随笔", "访谈", "观察", "札记", "对话"]),
    "32": ("活动", ["报名", "招募", "展览", "讲座", "市集", "义卖"]),
}

ACTIONS = ["迎来新变化", "举行开幕仪式", "启动新一轮改造", "吸引众多市民", "发布最新安排",
           "完成阶段目标", "推出便民举措", "走进百姓生活"]


def item(next_id, catid, kind, title, index, **extra):
    record = {
        "id": next_id,
        "catid": catid,
        "type": kind,
        "title": title,
        "thumb": THUMBS[index % len(THUMBS)],
        "date": DATES[index % len(DATES)],
        "catname": CHANNELS[catid][0],
        "likenum": (index * 37) % 300,
        "commentnum": (index * 7) % 40,
        "copyfrom": "本台记者",
        "description": title + "。本台将持续关注。",
    }
    record.update(extra)
    return record


def photos(count, start):
    texts = ["清晨的光线落在水面上。", "游人在步道上停下脚步。", "孩子们追着鸽子奔跑。",
             "老街的屋檐下挂着灯笼。", "傍晚的广场热闹起来。"]
    return [{"img": GALLERY[(start + i) % len(GALLERY)], "text": texts[(start + i) % len(texts)]}
            for i in range(count)]


def videos(count, start):
    names = ["早市里的烟火气", "海边的第一缕阳光", "老手艺人的一天", "地铁新线试乘",
             "泉水人家", "夜色中的大桥", "校园里的运动会", "山路上的骑行者", "港口的吊车",
             "田间的收割机"]
    return [{"id": str(2101 + (start + i) % 30), "catid": "12",
             "thumb": THUMBS[(start + i) % len(THUMBS)], "title": names[(start + i) % len(names)],
             "duration": f"{(start + i) % 9 + 1:02d}:{(start * 7 + i * 13) % 60:02d}"}
            for i in range(count)]


def channel_items(catid, count, next_id):
    name, subjects = CHANNELS[catid]
    items = []
    for index in range(count):
        subject = subjects[index % len(subjects)]
        title = f"{subject}{ACTIONS[(index + len(catid)) % len(ACTIONS)]}"
        kind = "photo" if catid == "34" and index % 2 == 0 else "article"
        extra = {}
        if kind == "article" and index % 4 == 1:
            extra = {"video": "{base}/media/bridge.mp4", "poster": "{base}/img/poster1.png"}
        if kind == "photo":
            extra = {"thumb": SLIDES[index % len(SLIDES)], "photos": photos(3, index)}
        items.append(item(next_id + index, catid, kind, title, index, **extra))
    return items


def headline_extras(next_id):
    """The second and third pages of the headline: every remaining kind and branch."""
    rows = [
        item(next_id, "0", "ad", "泉城夜游季，扫码领取电子导览", 1, url="{base}/web/ad.html",
             shareicon="{base}/img/shareicon.png", thumb="{base}/img/adbanner.gif", date=""),
        item(next_id + 1, "0", "video", "一周视频精选", 2, videos=videos(10, 3), date=""),
        item(next_id + 2, "0", "gallery", "图集：雨后的老城区", 3, photos=photos(5, 1)),
        item(next_id + 3, "0", "gallery", "一张图看懂新开通的公交线", 4, photos=photos(1, 2)),
        item(next_id + 4, "0", "live", "黄河大集现场直播", 5, date="今天"),
        item(next_id + 5, "0", "clue", "网友爆料：公园里的长椅被修好了", 6, date="10分钟前"),
        item(next_id + 6, "0", "special", "专题：一起守护泉水", 7, url="{base}/web/notice.html"),
        item(next_id + 7, "0", "ad", "本台客户端邀你参与有奖调查", 8, url="{base}/web/ad.html",
             shareicon="{base}/img/shareicon.png", thumb="{base}/img/thumb6.png", date=""),
        item(next_id + 8, "0", "photo", "航拍：黄河入海口的秋色", 9, thumb="{base}/img/slide2.png",
             photos=photos(3, 4)),
        item(next_id + 9, "0", "video", "城市慢镜头", 10, videos=videos(3, 12), date=""),
    ]
    return rows


def slides():
    """Slides of each kind; channel 44 has one without a picture and one whose picture is missing,
    so that its banner never rolls."""
    rows = [
        ("0", "live", "5201", SLIDES[3], "黄河大集现场直播", ""),
        ("0", "article", "1002", SLIDES[0], "黄河大桥夜间灯光秀试运行", "{base}/media/bridge.mp4"),
        ("9", "article", "3101", SLIDES[1], "栈桥迎来新变化", ""),
        ("9", "gallery", "1003", SLIDES[2], "图集：趵突泉春日游园", ""),
        ("5", "article", "3401", SLIDES[0], "电影节举行开幕仪式", ""),
        ("5", "url", "{base}/web/notice.html", SLIDES[3], "演唱会观演须知", ""),
        ("4", "gallery", "1022", SLIDES[1], "图集：社区篮球赛精彩瞬间", ""),
        ("33", "live", "5202", SLIDES[2], "政务服务直播间", ""),
        ("44", "article", "3701", SLIDES[0], "航拍黄河口", ""),
        ("44", "article", "3702", "", "泰山云海", ""),
        ("44", "article", "3703", "{base}/img/missing.png", "海岸线", ""),
    ]
    return [{"id": 5001 + i, "catid": catid, "type": kind, "con": con, "img": img, "title": title,
             "video": video} for i, (catid, kind, con, img, title, video) in enumerate(rows)]


def main():
    articles = headline_extras(3001)
    articles += channel_items("0", 7, 3011)
    next_id = 3101
    for catid, count in [("9", 13), ("8", 9), ("4", 9), ("5", 12), ("33", 9), ("34", 12),
                         ("44", 12), ("28", 12), ("25", 11), ("32", 11)]:
        articles += channel_items(catid, count, next_id)
        next_id += 100
    OUT.write_text(json.dumps({"articles": articles, "slides": slides()}, ensure_ascii=False,
                              indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
